// Whether Qt can open a display: without one it ends the whole process.
#pragma once

#include <string>

namespace ui {

// Why none of the platforms Qt would try can be opened, or "" when one of
// them can (or is one Qt opens without a display: offscreen, vnc, ...).
// Tries what Qt's plugins try: a connection to the X server of DISPLAY, to
// the Wayland compositor of WAYLAND_DISPLAY.
std::string DisplayUnavailable();

}  // namespace ui
