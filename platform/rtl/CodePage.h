// Windows-1250 at the boundary to Unicode (iconv).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

std::string Cp1250ToUtf8(const std::string& s);
// The same written straight into out, which has room for three bytes a
// character; the number of bytes written. Nothing else holds the text on the
// way, so it serves for secrets.
std::size_t Cp1250ToUtf8(std::string_view s, char* out, std::size_t room);
// Raises EConvertError naming the character when it has no Windows-1250 form,
// and for bytes that are not UTF-8.
std::string Utf8ToCp1250(const std::string& s);

}  // namespace rtl
