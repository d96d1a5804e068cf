// A small host: loads the report library and runs it the way a host program would.
#include <dlfcn.h>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <map>
#include <string>
#include <typeinfo>

#include "Vemtrix.h"
#include "platform/rtl/Secrets.h"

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

// The Windows-1250 byte of every character it has, asked of iconv byte by
// byte: the user's texts, the password among them, never pass through it.
const std::map<wchar_t, char>& Cp1250Bytes() {
    static const std::map<wchar_t, char> bytes = [] {
        std::map<wchar_t, char> m;
        iconv_t cd = iconv_open("WCHAR_T", "CP1250");
        if (cd == reinterpret_cast<iconv_t>(-1)) return m;
        for (int b = 1; b < 256; ++b) {
            char in = static_cast<char>(b);
            wchar_t out = 0;
            char* src = &in;
            std::size_t srcLeft = 1;
            char* dst = reinterpret_cast<char*>(&out);
            std::size_t dstLeft = sizeof out;
            if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1) && dstLeft == 0)
                m.emplace(out, in);
        }
        iconv_close(cd);
        return m;
    }();
    return bytes;
}

// The user's text in Windows-1250, written into out (which then holds no
// more than the text's length: a password in it leaves no copy behind when
// it grows). False, with the reason, when the text has no such form.
bool ToCp1250(const char* what, const char* text, bool secret, std::string& out, std::string& reason) {
    const std::size_t length = std::strlen(text);
    out.assign(length, '\0');
    std::size_t written = 0;
    std::mbstate_t state{};
    bool ok = true;
    for (std::size_t at = 0; at < length;) {
        wchar_t c = 0;
        const std::size_t n = std::mbrtowc(&c, text + at, length - at, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
            reason = std::string("the ") + what + " is not text in this locale's character set, " +
                     nl_langinfo(CODESET) + " (LC_ALL, LC_CTYPE or LANG choose the locale)";
            ok = false;
            break;
        }
        const auto found = Cp1250Bytes().find(c);
        if (found == Cp1250Bytes().end()) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            reason = std::string("the ") + what + " holds a character that Windows-1250 does not have" +
                     (secret ? std::string() : std::string(": ") + code);
            ok = false;
            break;
        }
        out[written++] = found->second;
        at += n;
    }
    out.resize(ok ? written : 0);
    if (!ok) rtl::SecureWipe(out);
    return ok;
}

// The password from the terminal, without echo, or from a line of input;
// the buffer is wiped once copied.
std::string AskPassword() {
    char line[1024];
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios old{};
    if (terminal) {
        std::fprintf(stderr, "Password: ");
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    if (std::fgets(line, sizeof line, stdin) != nullptr) password.assign(line, std::strcspn(line, "\n"));
    rtl::SecureWipe(line, sizeof line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    return password;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: vemtrix-host LIBRARY [DATABASE] [--user NAME]\n"
                 "  Shows the report's name and number; with DATABASE, runs the report.\n"
                 "  The user name comes from --user or ISC_USER, the password from\n"
                 "  ISC_PASSWORD or is asked for. Texts are read in the locale's\n"
                 "  character set and handed to the library in Windows-1250.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The user's character set: for the texts read here, and for the file
    // names the database client opens (it writes them in this character set).
    setlocale(LC_CTYPE, "");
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

    // The library reads Windows-1250; what it can't read is refused here.
    std::string reason, databaseCp1250, userCp1250, passwordCp1250;
    const rtl::TWipeGuard wipePassword(passwordCp1250);
    if (!ToCp1250("database name", database.c_str(), false, databaseCp1250, reason) ||
        !ToCp1250("user name", user.c_str(), false, userCp1250, reason)) {
        std::fprintf(stderr, "vemtrix-host: %s\n", reason.c_str());
        return 1;
    }
    bool passwordOk = false;
    if (const char* p = std::getenv("ISC_PASSWORD")) {
        passwordOk = ToCp1250("password", p, true, passwordCp1250, reason);
    } else {
        std::string typed = AskPassword();
        const rtl::TWipeGuard wipeTyped(typed);
        passwordOk = ToCp1250("password", typed.c_str(), true, passwordCp1250, reason);
    }
    if (!passwordOk) {
        std::fprintf(stderr, "vemtrix-host: %s\n", reason.c_str());
        return 1;
    }

    try {
        analiza(0, databaseCp1250.c_str(), userCp1250.c_str(), passwordCp1250.c_str(), "", 0);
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
