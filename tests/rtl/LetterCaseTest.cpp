// Letter case of names: ASCII letters fold, every other byte stays.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// Windows-1250: \xB9 a-ogonek, \xA5 A-ogonek, \xBF z-dot, \xAF Z-dot.
struct TCase {
    const char* A;
    const char* B;
    bool Same;
};

const TCase kCases[] = {
    {"", "", true},
    {"IBDataSet", "ibdataset", true},
    {"user_name", "USER_NAME", true},
    {"TLabel", "TLabel1", false},
    {"a", "b", false},
    {"@[`{", "@[`{", true},
    // '@' and '`' sit next to the letters: no letter case of their own.
    {"@", "`", false},
    {"[", "{", false},
    {"\xB9", "\xA5", false},
    {"\xBF", "\xAF", false},
    {"Z\xBF", "z\xBF", true},
};

TEST(LetterCaseTest, SameText) {
    for (const TCase& c : kCases) {
        EXPECT_EQ(SameText(c.A, c.B), c.Same) << c.A << " / " << c.B;
        EXPECT_EQ(SameText(c.B, c.A), c.Same) << c.B << " / " << c.A;
    }
}

TEST(LetterCaseTest, UpperAndLowerCaseChangeOnlyAsciiLetters) {
    const std::string mixed = "Rok_2024 \xB9\xA5\xBF\xAF @[`{ zZ";
    EXPECT_EQ(UpperCase(mixed), "ROK_2024 \xB9\xA5\xBF\xAF @[`{ ZZ");
    EXPECT_EQ(LowerCase(mixed), "rok_2024 \xB9\xA5\xBF\xAF @[`{ zz");
}

}  // namespace
