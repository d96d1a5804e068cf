// Floating-point numbers as text: general notation, 15 significant digits.
#include <gtest/gtest.h>

#include <locale.h>

#include <cmath>
#include <string>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

class FloatText : public ::testing::Test {
protected:
    void TearDown() override { LoadFormatSettings(""); }
};

// Fixed notation while the integer part has at most 15 digits and the value
// is at least 0.00001; scientific otherwise, with the exponent unpadded.
// The texts are written with '.', which stands for the decimal separator.
const struct {
    double value;
    const char* text;
} kCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {-0.5, "-0.5"},
    {12.5, "12.5"},
    {100.0, "100"},
    {1234.5678, "1234.5678"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {0.1 + 0.2, "0.3"},
    {123456789012345.0, "123456789012345"},
    {999999999999999.0, "999999999999999"},
    {999999999999999.9, "1E15"},
    {1e15, "1E15"},
    {1.5e20, "1.5E20"},
    {1e20, "1E20"},
    {-1e100, "-1E100"},
    {0.0001, "0.0001"},
    {1e-5, "0.00001"},
    {1.25e-5, "0.0000125"},
    {1e-6, "1E-6"},
    {2.5e-7, "2.5E-7"},
    {-3.75e-300, "-3.75E-300"},
};

// Every case, with the separator in place of '.'.
void ExpectTheCases(char sep, const std::string& where) {
    for (const auto& c : kCases) {
        std::string expected = c.text;
        for (char& ch : expected)
            if (ch == '.') ch = sep;
        EXPECT_EQ(FloatToStr(c.value), expected) << where << ": " << c.text;
    }
}

TEST_F(FloatText, DecimalSeparatorOfTwoLocales) {
    for (const char* name : {"C", "pl_PL.UTF-8"}) {
        LoadFormatSettings(name);
        const char sep = name[0] == 'p' ? ',' : '.';
        ASSERT_EQ(FormatSettings().DecimalSeparator, sep) << name << " (run scripts/setup)";
        ExpectTheCases(sep, name);
    }
}

// The process's C locale is the host's: whatever it is, the separator is
// the regional settings' one, and dates keep their own format too.
TEST_F(FloatText, TheCLocaleChangesNothing) {
    struct TRestoreCLocale {
        std::string Name = setlocale(LC_ALL, nullptr);
        ~TRestoreCLocale() { setlocale(LC_ALL, Name.c_str()); }
    } restore;
    for (const char* cLocale : {"C", "pl_PL.UTF-8"}) {
        ASSERT_NE(setlocale(LC_ALL, cLocale), nullptr) << cLocale << " (run scripts/setup)";
        for (const char* settings : {"C", "pl_PL.UTF-8"}) {
            LoadFormatSettings(settings);
            const bool polish = settings[0] == 'p';
            const std::string where = std::string("C locale ") + cLocale + ", settings " + settings;
            ExpectTheCases(polish ? ',' : '.', where);
            EXPECT_EQ(DateToStr(EncodeDate(2024, 4, 1)), polish ? "01.04.2024" : "04/01/2024") << where;
        }
    }
}

TEST_F(FloatText, NotANumber) {
    LoadFormatSettings("C");
    EXPECT_EQ(FloatToStr(std::nan("")), "NAN");
    EXPECT_EQ(FloatToStr(INFINITY), "INF");
    EXPECT_EQ(FloatToStr(-INFINITY), "-INF");
}

}  // namespace
