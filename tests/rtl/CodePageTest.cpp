// Windows-1250 to UTF-8 and back.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// Checks the conversion between UTF-8 and Windows-1250 in both directions, byte for byte. Known
// Polish text fixes the mapping, the undefined bytes and a string of all 256 values show that
// going to UTF-8 and back loses nothing, and a table of refused inputs pins the error texts. The
// tests share no state.
TEST(CodePage, PolishLetters) {
    const std::string utf8 = "\xC4\x85\xC4\x87\xC4\x99\xC5\x82\xC5\x84\xC3\xB3\xC5\x9B\xC5\xBA\xC5\xBC "
                             "\xC4\x84\xC4\x86\xC4\x98\xC5\x81\xC5\x83\xC3\x93\xC5\x9A\xC5\xB9\xC5\xBB";
    // Holds only when the compiler stores narrow literals as UTF-8; the readable literals further
    // down depend on the same thing.
    ASSERT_EQ(utf8, "ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ");
    const std::string cp1250 = "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF";
    EXPECT_EQ(Utf8ToCp1250(utf8), cp1250);
    EXPECT_EQ(Cp1250ToUtf8(cp1250), utf8);
    EXPECT_EQ(Utf8ToCp1250("Wykaz nowych budynków"), "Wykaz nowych budynk\xF3w");
    EXPECT_EQ(Cp1250ToUtf8("\x80"), "€");
    EXPECT_EQ(Utf8ToCp1250(""), "");
    EXPECT_EQ(Cp1250ToUtf8(""), "");
}

// Undefined in Windows-1250; they travel as the C1 controls of the same value.
TEST(CodePage, UndefinedBytesRoundTrip) {
    for (unsigned char b : {0x81, 0x83, 0x88, 0x90, 0x98}) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = Cp1250ToUtf8("a" + byte + "b");
        // 0x81 becomes U+0081, which UTF-8 writes as C2 81: from 0x80 to 0xBF the second byte
        // equals the value itself, so b is appended unchanged.
        EXPECT_EQ(utf8, std::string("a\xC2") + static_cast<char>(b) + "b") << int(b);
        EXPECT_EQ(Utf8ToCp1250(utf8), "a" + byte + "b") << int(b);
    }
}

TEST(CodePage, EveryByteStringRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    std::string big;
    for (int k = 0; k < 100; ++k) big += all;  // beyond one conversion buffer
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(all)), all);
    EXPECT_EQ(Utf8ToCp1250(Cp1250ToUtf8(big)), big);
}

// A well-formed character outside the code page is named by its code point, a malformed sequence
// by its first byte. U+0085 is refused although U+0081 passes, because byte 0x85 already stands
// for another character.
TEST(CodePage, RefusedCharactersAreNamed) {
    const struct {
        std::string utf8;
        const char* message;
    } cases[] = {
        {"ab\xE4\xB8\xAD", "Character U+4E2D has no Windows-1250 form"},
        {"\xC2\x85", "Character U+0085 has no Windows-1250 form"},
        {"\xF0\x9F\x98\x80", "Character U+1F600 has no Windows-1250 form"},
        {"\xE2\x82\xAC\xC3\xA0", "Character U+00E0 has no Windows-1250 form"},
        {"x\xFF", "Byte 0xFF is not valid UTF-8"},
        {"\xC5", "Byte 0xC5 is not valid UTF-8"},
        {"\xC0\x80", "Byte 0xC0 is not valid UTF-8"},
        {"\xED\xA0\x80", "Byte 0xED is not valid UTF-8"},
        {"\x9C", "Byte 0x9C is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        try {
            Utf8ToCp1250(c.utf8);
            ADD_FAILURE() << c.message << ": converted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

}  // namespace
