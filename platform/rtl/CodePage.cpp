#include "platform/rtl/CodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>

#include "platform/rtl/SysUtils.h"

namespace rtl {

namespace {

// The five bytes that Windows-1250 leaves undefined. They travel as the C1
// controls of the same value, so that every byte string survives the trip.
bool IsUndefinedCp1250(unsigned char b) noexcept {
    return b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98;
}

// One conversion descriptor per call: opening one costs well under a
// microsecond, and the calls need not share state.
class TIconv {
public:
    TIconv(const char* to, const char* from) : FHandle(iconv_open(to, from)) {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw EConvertError(Format("No conversion from %s to %s", from, to));
    }
    ~TIconv() { iconv_close(FHandle); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts from *pos on, appending to out, until the end of the input or
    // a sequence iconv refuses; returns 0 or the errno of that refusal.
    int Convert(const std::string& in, size_t& pos, std::string& out) {
        char buffer[4096];
        while (pos < in.size()) {
            char* src = const_cast<char*>(in.data()) + pos;
            size_t srcLeft = in.size() - pos;
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            const size_t rc = iconv(FHandle, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            pos = in.size() - srcLeft;
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) return errno;
        }
        return 0;
    }

private:
    iconv_t FHandle;
};

// Decodes the UTF-8 sequence at pos strictly; false for anything that is
// not a well-formed, shortest-form scalar value.
bool DecodeUtf8(const std::string& s, size_t pos, uint32_t& cp, size_t& length) noexcept {
    const unsigned char b0 = static_cast<unsigned char>(s[pos]);
    uint32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        length = 1;
        return true;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        cp = b0 & 0x1Fu;
        length = 2;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        cp = b0 & 0x0Fu;
        length = 3;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        cp = b0 & 0x07u;
        length = 4;
        min = 0x10000;
    } else {
        return false;
    }
    if (s.size() - pos < length) return false;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

}  // namespace

namespace {

// The UTF-8 form of every Windows-1250 byte, asked of iconv once. Converting
// through the table keeps a text out of iconv's own buffers, which a secret
// must not pass through.
struct TUtf8Of {
    char Bytes[3];
    unsigned char Length;
};

const TUtf8Of* Utf8Table() {
    static const auto table = [] {
        std::array<TUtf8Of, 256> t{};
        TIconv cd("UTF-8", "CP1250");
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            std::string utf8;
            size_t pos = 0;
            if (cd.Convert(one, pos, utf8) != 0 || utf8.empty() || utf8.size() > sizeof t[0].Bytes) {
                if (!IsUndefinedCp1250(static_cast<unsigned char>(b)))
                    throw EConvertError(Format("Byte 0x%02X has no Unicode form in Windows-1250", b));
                // U+0080..U+009F in UTF-8: C2 followed by the byte itself.
                utf8 = std::string("\xC2") + static_cast<char>(b);
            }
            utf8.copy(t[static_cast<size_t>(b)].Bytes, utf8.size());
            t[static_cast<size_t>(b)].Length = static_cast<unsigned char>(utf8.size());
        }
        return t;
    }();
    return table.data();
}

}  // namespace

std::string Cp1250ToUtf8(const std::string& s) {
    const TUtf8Of* table = Utf8Table();
    size_t length = 0;
    for (const char c : s) length += table[static_cast<unsigned char>(c)].Length;
    std::string out(length, '\0');
    Cp1250ToUtf8(s, out.data(), out.size());
    return out;
}

size_t Cp1250ToUtf8(std::string_view s, char* out, size_t room) {
    const TUtf8Of* table = Utf8Table();
    size_t written = 0;
    for (const char c : s) {
        const TUtf8Of& u = table[static_cast<unsigned char>(c)];
        if (room - written < u.Length) throw EConvertError("The converted text does not fit");
        for (unsigned k = 0; k < u.Length; ++k) out[written++] = u.Bytes[k];
    }
    return written;
}

std::string Utf8ToCp1250(const std::string& s) {
    TIconv cd("CP1250", "UTF-8");
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const int err = cd.Convert(s, pos, out);
        if (err == 0) break;
        uint32_t cp = 0;
        size_t length = 0;
        if (!DecodeUtf8(s, pos, cp, length))
            throw EConvertError(Format("Byte 0x%02X is not valid UTF-8",
                                       static_cast<unsigned char>(s[pos])));
        if (cp < 0x100 && IsUndefinedCp1250(static_cast<unsigned char>(cp))) {
            out += static_cast<char>(cp);
            pos += length;
            continue;
        }
        throw EConvertError(Format("Character U+%04X has no Windows-1250 form", static_cast<unsigned>(cp)));
    }
    return out;
}

}  // namespace rtl
