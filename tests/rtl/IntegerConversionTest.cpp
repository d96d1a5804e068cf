// Text to a 32-bit integer: the accepted forms and everything refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// Checks which texts become a 32-bit integer, and the text helpers used around that conversion.
// Two tables feed one parameterised test, which runs each text through both TryStrToInt and
// StrToInt, so that the two must agree on what is accepted. Separate tests try very long texts,
// integers written as text, Format, and the messages exceptions carry.
struct TIntCase {
    // A std::string and not a pointer, because one case holds a zero byte after the digit, which a
    // C string would cut off.
    std::string text;
    bool accepted;
    int32_t value;
};

void PrintTo(const TIntCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class IntegerConversion : public ::testing::TestWithParam<TIntCase> {};

TEST_P(IntegerConversion, AcceptsOrRefuses) {
    const TIntCase& c = GetParam();
    // No case expects 12345, so an accepted text has to store its value.
    int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(c.text, value), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
        try {
            StrToInt(c.text);
            FAIL() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.text + "' is not a valid integer value");
        }
    }
}

// The year texts as pressed with OK in the year dialog.
INSTANTIATE_TEST_SUITE_P(YearTexts, IntegerConversion, ::testing::Values(
    TIntCase{"", false, 0},
    TIntCase{"2024", true, 2024},
    TIntCase{"  2024", true, 2024},
    TIntCase{"+2024", true, 2024},
    TIntCase{"02024", true, 2024},
    TIntCase{"$7E8", true, 2024},
    TIntCase{"x7E8", true, 2024},
    TIntCase{"X7E8", true, 2024},
    TIntCase{"0x7e8", true, 2024},
    TIntCase{"0X7E8", true, 2024},
    TIntCase{"0", true, 0},
    TIntCase{"-5", true, -5},
    TIntCase{"-2147483648", true, INT32_MIN},
    TIntCase{"$FFFFFFFF", true, -1},
    TIntCase{"2024 ", false, 0},
    TIntCase{"20 24", false, 0},
    TIntCase{"2024r", false, 0},
    TIntCase{"- 2024", false, 0},
    TIntCase{"-$7E8", false, 0},
    TIntCase{"+0x7E8", false, 0},
    TIntCase{"$", false, 0},
    TIntCase{"+", false, 0},
    TIntCase{"-", false, 0},
    TIntCase{"2147483648", false, 0},
    TIntCase{"$100000000", false, 0},
    TIntCase{" 2024", true, 2024}));

// Decimal texts must fit the signed range, but hexadecimal ones may fill all 32 bits: "$80000000"
// is INT32_MIN while "2147483648" is refused. Leading zeros do not count against the size, so
// "$00000000FF" is 255, and nine F digits are too many. A sign and a hexadecimal prefix exclude
// each other.
INSTANTIATE_TEST_SUITE_P(Boundaries, IntegerConversion, ::testing::Values(
    TIntCase{"2147483647", true, INT32_MAX},
    TIntCase{"-2147483649", false, 0},
    TIntCase{"+2147483647", true, INT32_MAX},
    TIntCase{"4294967296", false, 0},
    TIntCase{"99999999999999999999", false, 0},
    TIntCase{"-0", true, 0},
    TIntCase{"0000000000002147483647", true, INT32_MAX},
    TIntCase{"$7FFFFFFF", true, INT32_MAX},
    TIntCase{"$80000000", true, INT32_MIN},
    TIntCase{"0x80000001", true, INT32_MIN + 1},
    TIntCase{"$00000000FF", true, 255},
    TIntCase{"$fffffffff", false, 0},
    TIntCase{"$1G", false, 0},
    TIntCase{"0x", false, 0},
    TIntCase{"0X", false, 0},
    TIntCase{"x", false, 0},
    TIntCase{"00x5", false, 0},
    TIntCase{"0$5", false, 0},
    TIntCase{"$-5", false, 0},
    TIntCase{"\t5", false, 0},
    TIntCase{"   ", false, 0},
    TIntCase{"5\t", false, 0},
    TIntCase{std::string("5\0", 2), false, 0},
    TIntCase{"--5", false, 0},
    TIntCase{"1e3", false, 0},
    TIntCase{"\xB9", false, 0}));

// Length alone is no reason to refuse: digits overflow by value, while leading zeros and spaces
// may go on for as long as they like.
TEST(IntegerConversionLong, HundredThousandCharacters) {
    int32_t value = 0;
    EXPECT_FALSE(TryStrToInt(std::string(100000, '9'), value));
    EXPECT_FALSE(TryStrToInt("$" + std::string(100000, 'F'), value));
    EXPECT_FALSE(TryStrToInt(std::string(100000, ' '), value));
    ASSERT_TRUE(TryStrToInt(std::string(99999, '0') + "7", value));
    EXPECT_EQ(value, 7);
    ASSERT_TRUE(TryStrToInt(std::string(99999, ' ') + "-8", value));
    EXPECT_EQ(value, -8);
    // The digits that count are 1f, that is 1 * 16 + 15 = 31.
    ASSERT_TRUE(TryStrToInt("0x" + std::string(99990, '0') + "1f", value));
    EXPECT_EQ(value, 31);

    const std::string longText = std::string(100000, '1');
    try {
        StrToInt(longText);
        FAIL() << "accepted";
    } catch (const EConvertError& e) {
        // The message must hold the whole text, however long, without being cut to a buffer.
        EXPECT_EQ(e.Message(), "'" + longText + "' is not a valid integer value");
    }
}

TEST(IntToStr, Digits) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
    EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
    // INT64_MIN has no positive counterpart in 64 bits, so it cannot be written by negating it
    // first.
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

TEST(FormatText, WidthsAndAnyLength) {
    EXPECT_EQ(Format("%5d|%-4s|%s", 42, "ab", ""), "   42|ab  |");
    const std::string longText(10000, 'z');
    // Far longer than a typical fixed buffer: the result has to grow with the text.
    EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(Format("%s", ""), "");
}

TEST(Exceptions, Messages) {
    EXPECT_EQ(EAbort().Message(), "Operation aborted");
    EXPECT_STREQ(EAbort().what(), "Operation aborted");
    const EInOutError io("File not found", 2);
    EXPECT_EQ(io.ErrorCode, 2);
    const Exception& base = io;
    // The message is readable through the base class, while the error code belongs to EInOutError.
    EXPECT_EQ(base.Message(), "File not found");
}

}  // namespace
