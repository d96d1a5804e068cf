// The integer conversion never crashes, and agrees with its own refusal.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t value = 0;
    const bool ok = rtl::TryStrToInt(text, value);
    try {
        const int32_t again = rtl::StrToInt(text);
        if (!ok || again != value) __builtin_trap();
    } catch (const rtl::EConvertError&) {
        if (ok) __builtin_trap();
    }
    return 0;
}
