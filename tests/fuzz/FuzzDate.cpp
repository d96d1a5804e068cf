// The date text reader never crashes; what it accepts reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    rtl::TDateTime value = 0;
    if (rtl::TryStrToDateTime(text, value)) {
        rtl::TDateTime again = 0;
        if (!rtl::TryStrToDateTime(rtl::DateTimeToStr(value), again) || again != value) __builtin_trap();
    }
    try {
        rtl::StrToDateTime(text);
    } catch (const rtl::EConvertError&) {
    }
    return 0;
}
