#include "platform/ui/Display.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ui {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The platform names Qt tries in turn: QT_QPA_PLATFORM's, else its default
// (X), with Wayland first in a Wayland session.
std::vector<std::string> PlatformNames() {
    std::string list = Env("QT_QPA_PLATFORM");
    if (list.empty()) list = Lower(Env("XDG_SESSION_TYPE")) == "wayland" ? "wayland;xcb" : "xcb";
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string name = list.substr(start, end - start);
        // "name:options"
        if (const std::size_t colon = name.find(':'); colon != std::string::npos) name.erase(colon);
        if (!name.empty()) names.push_back(Lower(name));
        start = end + 1;
    }
    return names;
}

// What Qt's X plugin does first: a connection through libxcb.
std::string XProblem() {
    const std::string display = Env("DISPLAY");
    if (display.empty()) return "DISPLAY is not set";
    struct xcb_connection_t;
    using TConnect = xcb_connection_t* (*)(const char*, int*);
    using THasError = int (*)(xcb_connection_t*);
    using TDisconnect = void (*)(xcb_connection_t*);
    // Kept loaded: Qt's X plugin loads it anyway.
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr) return "the X client library libxcb.so.1 cannot be loaded";
    auto connect = reinterpret_cast<TConnect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<THasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<TDisconnect>(dlsym(xcb, "xcb_disconnect"));
    if (connect == nullptr || hasError == nullptr || disconnect == nullptr)
        return "libxcb.so.1 lacks the entry points of a connection";
    int screen = 0;
    xcb_connection_t* c = connect(display.c_str(), &screen);
    const int error = hasError(c);
    disconnect(c);
    // xcb.h's XCB_CONN_ERROR, XCB_CONN_CLOSED_PARSE_ERR, XCB_CONN_CLOSED_INVALID_SCREEN
    constexpr int kConnectionFailed = 1, kBadName = 5, kNoSuchScreen = 6;
    switch (error) {
    case 0: return "";
    case kConnectionFailed: return "no X server of DISPLAY=" + display + " accepts a connection";
    case kBadName: return "DISPLAY=" + display + " is not a display name";
    case kNoSuchScreen: return "the X server of DISPLAY=" + display + " has no such screen";
    default:
        return "the connection to the X server of DISPLAY=" + display + " failed (error " + std::to_string(error) +
               ")";
    }
}

// What libwayland does for Qt's Wayland plugin: a connection to the
// compositor's socket.
std::string WaylandProblem() {
    if (!Env("WAYLAND_SOCKET").empty()) return "";
    std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty()) name = "wayland-0";
    std::string path = name;
    if (name[0] != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return "XDG_RUNTIME_DIR is not set, so the Wayland display " + name + " cannot be found";
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return "the Wayland socket path " + path + " is too long";
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return "no socket for Wayland: " + std::string(std::strerror(errno));
    const bool connected = ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return connected ? "" : "no Wayland compositor listens at " + path;
}

}  // namespace

std::string DisplayUnavailable() {
    std::string reasons;
    for (const std::string& name : PlatformNames()) {
        std::string problem;
        if (name == "xcb")
            problem = XProblem();
        else if (name.rfind("wayland", 0) == 0)
            problem = WaylandProblem();
        else
            return "";
        if (problem.empty()) return "";
        if (!reasons.empty()) reasons += "; ";
        reasons += problem;
    }
    return reasons;
}

}  // namespace ui
