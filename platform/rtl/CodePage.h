// Windows-1250 at the boundary to Unicode (iconv).
#pragma once

#include <string>

namespace rtl {

std::string Cp1250ToUtf8(const std::string& s);
// Raises EConvertError naming the character when it has no Windows-1250 form,
// and for bytes that are not UTF-8.
std::string Utf8ToCp1250(const std::string& s);

}  // namespace rtl
