// A small host: loads the report library and runs it the way a host program would.
#include <dlfcn.h>
#include <iconv.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <typeinfo>

#include "Vemtrix.h"

namespace {

std::string ToUtf8(const std::string& cp1250) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) return cp1250;
    std::string out(cp1250.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(cp1250.data());
    std::size_t inLeft = cp1250.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
            // Bytes without a character: shown as their code.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(*in));
            std::size_t n = std::strlen(buf);
            if (outLeft < n) break;
            std::memcpy(o, buf, n);
            o += n;
            outLeft -= n;
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string AskPassword() {
    std::string password;
    if (!isatty(STDIN_FILENO)) {
        std::getline(std::cin, password);
        return password;
    }
    std::fprintf(stderr, "Password: ");
    termios old{};
    tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::getline(std::cin, password);
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::fprintf(stderr, "\n");
    return password;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vemtrix-host LIBRARY [DATABASE] [--user NAME]\n"
                 "  Shows the report's name and number; with DATABASE, runs the report.\n"
                 "  The user name comes from --user or ISC_USER, the password from\n"
                 "  ISC_PASSWORD or is asked for.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string library, database, user;
    bool haveDatabase = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--user" && i + 1 < argc) {
            user = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            return Usage();
        } else if (library.empty()) {
            library = arg;
        } else if (!haveDatabase) {
            database = arg;
            haveDatabase = true;
        } else {
            return Usage();
        }
    }
    if (library.empty()) return Usage();
    if (library.find('/') == std::string::npos) library = "./" + library;

    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "vemtrix-host: cannot load %s: %s\n", library.c_str(), dlerror());
        return 1;
    }
    auto getTypeName = reinterpret_cast<TGetTypeNameProc>(dlsym(handle, "GetTypeName"));
    auto analiza = reinterpret_cast<TAnalizaProc>(dlsym(handle, "Analiza"));
    if (getTypeName == nullptr || analiza == nullptr) {
        std::fprintf(stderr, "vemtrix-host: %s is not a report library (GetTypeName and Analiza are required)\n",
                     library.c_str());
        return 1;
    }

    const char* name = nullptr;
    int32_t number = 0;
    getTypeName(&name, &number, 0);
    std::printf("%s\n%d\n", ToUtf8(name != nullptr ? name : "").c_str(), number);
    std::fflush(stdout);
    if (!haveDatabase) return 0;

    if (user.empty() && std::getenv("ISC_USER") != nullptr) user = std::getenv("ISC_USER");
    std::string password;
    if (const char* p = std::getenv("ISC_PASSWORD"))
        password = p;
    else
        password = AskPassword();

    try {
        analiza(0, database.c_str(), user.c_str(), password.c_str(), "", 0);
    } catch (const std::exception& e) {
        // The library has shown its own box for an abort.
        if (std::string(typeid(e).name()).find("EAbort") != std::string::npos) return 3;
        std::fprintf(stderr, "vemtrix-host: %s\n", ToUtf8(e.what()).c_str());
        return 1;
    } catch (...) {
        std::fprintf(stderr, "vemtrix-host: the report failed with an unknown error\n");
        return 1;
    }
    return 0;
}
