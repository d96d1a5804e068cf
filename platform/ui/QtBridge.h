// Qt at the boundary of the user-interface layer: texts, fonts, colours and
// the built-in pictures. Private to platform/ui; its users see no Qt header.
#pragma once

#include <string>

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>

#include "platform/ui/Graphics.h"

namespace ui {

// For the screen: the pixel height of the layout.
QFont ToQFont(const TFont& font);

// The colour a TColor stands for on this desktop.
QColor ToQColor(TColor color);

// A picture built into the library (resources/images), by file name.
// Raises classes::EResNotFound when there is none, rtl::Exception when it can't be read.
QImage LoadPicture(const std::string& fileName);
// The picture with its greyed variant for the disabled state.
QIcon LoadIcon(const std::string& fileName);

// Text at the boundary to Qt: the system's Windows-1250 bytes and Unicode.
QString ToQt(const std::string& cp1250);
// A character without a Windows-1250 form raises EConvertError naming it:
// typed text is never changed behind the user's back.
std::string FromQt(const QString& text);
// The same with '?' for such characters; only for names the system shows.
std::string FromQtReplacing(const QString& text);

}  // namespace ui
