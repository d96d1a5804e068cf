// Dates: encoding, the short date format of two locales, date text read back.
#include <gtest/gtest.h>

#include <locale.h>

#include <string>

#include "platform/rtl/SysUtils.h"

using namespace rtl;

namespace {

// Pins a locale's regional settings for one test, then goes back to the environment's.
class LocaleTest : public ::testing::Test {
protected:
    // Probes for the locale first, because LoadFormatSettings quietly falls back to the C settings
    // for an unknown name and the test would then fail for a misleading reason. The probe is freed
    // at once; the settings are loaded by name. A failed assertion leaves only this function, and
    // the calling test goes on.
    void Use(const char* name) {
        locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
        ASSERT_NE(loc, static_cast<locale_t>(0)) << "locale " << name << " missing: run scripts/setup";
        freelocale(loc);
        LoadFormatSettings(name);
    }
    // The loaded settings outlive a test, so without this the next one would start with the locale
    // of the last.
    void TearDown() override { LoadFormatSettings(""); }
};

int CurrentYear() {
    int y = 0, m = 0, d = 0;
    DecodeDate(Now(), y, m, d);
    return y;
}

// ---------------------------------------------------------------- encoding

struct TEncodeCase {
    int year, month, day;
    bool valid;
    double value;
};

class EncodeDateCases : public ::testing::TestWithParam<TEncodeCase> {};

// Runs each case through the Try form and the throwing form, which must agree. No valid case has
// the value -99, so a call that reports success without storing a result is caught.
TEST_P(EncodeDateCases, ValueOrError) {
    const TEncodeCase& c = GetParam();
    TDateTime value = -99;
    EXPECT_EQ(TryEncodeDate(c.year, c.month, c.day, value), c.valid);
    if (c.valid) {
        // Exact comparison is right here: whole day counts of this size have an exact double.
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.value);
        int y = 0, m = 0, d = 0;
        DecodeDate(value, y, m, d);
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    } else {
        try {
            EncodeDate(c.year, c.month, c.day);
            FAIL() << "encoded";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode");
        }
    }
}

// Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2. The accepted years run
// from 1 to 9999. 29 February 1900 is refused, since 1900 is no leap year, while 2000 is one.
INSTANTIATE_TEST_SUITE_P(Bounds, EncodeDateCases, ::testing::Values(
    TEncodeCase{1899, 12, 30, true, 0},
    TEncodeCase{1899, 12, 29, true, -1},
    TEncodeCase{1900, 1, 1, true, 2},
    TEncodeCase{2023, 12, 31, true, 45291},
    TEncodeCase{1, 1, 1, true, -693593},
    TEncodeCase{9999, 12, 31, true, 2958465},
    TEncodeCase{2000, 2, 29, true, 36585},
    TEncodeCase{2024, 2, 29, true, 45351},
    TEncodeCase{0, 1, 1, false, 0},
    TEncodeCase{0, 12, 31, false, 0},
    TEncodeCase{10000, 1, 1, false, 0},
    TEncodeCase{-5, 1, 1, false, 0},
    TEncodeCase{1900, 2, 29, false, 0},
    TEncodeCase{2023, 2, 29, false, 0},
    TEncodeCase{2023, 4, 31, false, 0},
    TEncodeCase{2023, 13, 1, false, 0},
    TEncodeCase{2023, 0, 1, false, 0},
    TEncodeCase{2023, 1, 0, false, 0},
    TEncodeCase{2023, 1, 32, false, 0}));

// Times are fractions of a day: 6 hours are 6/24 = 0.25, which a double holds exactly. Each bad
// row puts one field just outside its range; 24:00 is refused too, it does not roll over to the
// next day.
TEST(EncodeTimeCases, ValueOrError) {
    EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0.0);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    const int bad[][4] = {{24, 0, 0, 0}, {-1, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto& t : bad) {
        TDateTime value = 0;
        EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], value));
        try {
            EncodeTime(t[0], t[1], t[2], t[3]);
            ADD_FAILURE() << t[0] << ":" << t[1] << ":" << t[2] << "." << t[3] << " encoded";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to time encode");
        }
    }
}

TEST(DecodeCases, TimeOfDayRoundTrips) {
    for (int h = 0; h < 24; ++h)
        for (int n = 0; n < 60; n += 7)
            for (int s = 0; s < 60; s += 13) {
                // The sum is not exact: 45291 takes 16 of the 53 bits, which leaves steps of about
                // 0.6 microseconds for the time. DecodeTime has to round to the millisecond, as
                // cutting off could turn 250 into 249.
                const TDateTime v = EncodeDate(2023, 12, 31) + EncodeTime(h, n, s, 250);
                int hh = -1, nn = -1, ss = -1, ms = -1;
                DecodeTime(v, hh, nn, ss, ms);
                ASSERT_EQ(hh, h);
                ASSERT_EQ(nn, n);
                ASSERT_EQ(ss, s);
                ASSERT_EQ(ms, 250);
            }
}

// Before 30 December 1899 the integer part is the day and the fraction the
// time of day, counted forward from that day's midnight.
TEST(DecodeCases, NegativeValues) {
    // In -1.25 the -1 gives 29 December and the 0.25 gives 06:00. Plain arithmetic on the number
    // line would give 18:00 on 28 December instead. For the same reason -0.5 and 0.5 are one
    // moment, noon of day 0.
    struct {
        double value;
        int year, month, day, hour, minute;
    } cases[] = {
        {-1.25, 1899, 12, 29, 6, 0},
        {-1.75, 1899, 12, 29, 18, 0},
        {-0.5, 1899, 12, 30, 12, 0},
        {0.5, 1899, 12, 30, 12, 0},
        {-693593.5, 1, 1, 1, 12, 0},
    };
    for (const auto& c : cases) {
        int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
        DecodeDate(c.value, y, m, d);
        DecodeTime(c.value, h, n, s, ms);
        EXPECT_EQ(y, c.year) << c.value;
        EXPECT_EQ(m, c.month) << c.value;
        EXPECT_EQ(d, c.day) << c.value;
        EXPECT_EQ(h, c.hour) << c.value;
        EXPECT_EQ(n, c.minute) << c.value;
    }
}

// Rounded to the millisecond as a whole: a hair before midnight is the next day.
TEST(DecodeCases, RoundsToTheMillisecond) {
    // The value is 1e-10 of a day, about 8.6 microseconds, short of midnight. DecodeDate and
    // DecodeTime must round alike: if just one of them did, the result would be 31 December at
    // 00:00 or 1 January at 24:00.
    const TDateTime v = EncodeDate(2023, 12, 31) + 0.9999999999;
    int y = 0, m = 0, d = 0, h = -1, n = -1, s = -1, ms = -1;
    DecodeDate(v, y, m, d);
    DecodeTime(v, h, n, s, ms);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h + n + s + ms, 0);
}

// A century year is a leap year only when 400 divides it, hence 2000 but not 1900.
TEST(Calendar, LeapYearsAndMonths) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // A month outside the calendar gives 0 days, not an exception.
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
}

// ---------------------------------------------------------------- short date format

struct TDateTextCase {
    int year, month, day;
    const char* inC;
    const char* inPolish;
};

// Days and months are padded to two digits and years to four. The padding matters when the text is
// read back: year 1 written as "1" would fall under the rule for short years, while "0001" is
// taken as it stands.
const TDateTextCase kDateTexts[] = {
    {2023, 12, 31, "12/31/2023", "31.12.2023"},
    {2024, 1, 1, "01/01/2024", "01.01.2024"},
    {2024, 2, 29, "02/29/2024", "29.02.2024"},
    {1899, 12, 30, "12/30/1899", "30.12.1899"},
    {1, 1, 1, "01/01/0001", "01.01.0001"},
    {999, 7, 4, "07/04/0999", "04.07.0999"},
    {9999, 12, 31, "12/31/9999", "31.12.9999"},
};

TEST_F(LocaleTest, SettingsOfTwoLocales) {
    Use("C");
    EXPECT_EQ(FormatSettings().DateOrder, TDateOrder::MDY);
    EXPECT_EQ(FormatSettings().DateSeparator, '/');
    EXPECT_EQ(FormatSettings().TimeSeparator, ':');
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    Use("pl_PL.UTF-8");
    EXPECT_EQ(FormatSettings().DateOrder, TDateOrder::DMY);
    EXPECT_EQ(FormatSettings().DateSeparator, '.');
    EXPECT_EQ(FormatSettings().TimeSeparator, ':');
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
}

// Calls LoadFormatSettings directly, because Use would stop at a locale that does not exist.
TEST_F(LocaleTest, UnknownLocaleFallsBackToC) {
    LoadFormatSettings("xx_NOWHERE.UTF-8");
    EXPECT_EQ(FormatSettings().DateOrder, TDateOrder::MDY);
    EXPECT_EQ(FormatSettings().DateSeparator, '/');
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
}

TEST_F(LocaleTest, ShortDateTexts) {
    for (const char* name : {"C", "pl_PL.UTF-8"}) {
        Use(name);
        const bool polish = name[0] == 'p';
        for (const TDateTextCase& c : kDateTexts) {
            const TDateTime d = EncodeDate(c.year, c.month, c.day);
            const std::string expected = polish ? c.inPolish : c.inC;
            EXPECT_EQ(DateToStr(d), expected);
            // At midnight the time is left out, so both functions give the same text, and reading
            // it back must fill in 00:00:00.
            EXPECT_EQ(DateTimeToStr(d), expected);
            EXPECT_EQ(StrToDateTime(expected), d);
        }
    }
}

TEST_F(LocaleTest, TimeTexts) {
    Use("pl_PL.UTF-8");
    const TDateTime day = EncodeDate(2023, 12, 31);
    EXPECT_EQ(TimeToStr(day), "00:00:00");
    EXPECT_EQ(TimeToStr(day + EncodeTime(7, 5, 3, 0)), "07:05:03");
    // Milliseconds are dropped, not rounded: rounding 23:59:59.999 to seconds would give midnight
    // of the next day.
    EXPECT_EQ(TimeToStr(day + EncodeTime(23, 59, 59, 999)), "23:59:59");
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(13, 45, 7, 0)), "31.12.2023 13:45:07");
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(0, 0, 1, 0)), "31.12.2023 00:00:01");
    // Milliseconds alone are no time of day worth writing.
    EXPECT_EQ(DateTimeToStr(day + EncodeTime(0, 0, 0, 400)), "31.12.2023");
    EXPECT_EQ(DateTimeToStr(-1.25), "29.12.1899 06:00:00");
}

// Every whole day of the years 1 to 9999 comes back as itself.
TEST_F(LocaleTest, EveryDayRoundTrips) {
    for (const char* name : {"C", "pl_PL.UTF-8"}) {
        Use(name);
        // The range runs from -693593 to 2958465, about 3.65 million days for each locale. The
        // checks inside are assertions, so the first wrong day ends the test and does not flood
        // the log.
        const int first = static_cast<int>(EncodeDate(1, 1, 1));
        const int last = static_cast<int>(EncodeDate(9999, 12, 31));
        for (int day = first; day <= last; ++day) {
            const std::string text = DateToStr(day);
            // Lies far outside the range of valid dates, so a call that returns true without
            // storing a value cannot pass.
            TDateTime back = -1e9;
            ASSERT_TRUE(TryStrToDateTime(text, back)) << name << ": " << text;
            ASSERT_EQ(back, day) << name << ": " << text;
        }
    }
}

// A date and time before 1899 reads back as the same moment.
TEST_F(LocaleTest, TimeOfDayBefore1899RoundTrips) {
    Use("C");
    TDateTime value = 0;
    // The C order puts the month first, so this is 6 March 421; three digits are a year as
    // written. The value is negative with a time of day, where the fraction must count away from
    // zero when the text is read.
    ASSERT_TRUE(TryStrToDateTime("3/6/421 0:34", value));
    EXPECT_EQ(DateTimeToStr(value), "03/06/0421 00:34:00");
    TDateTime back = 0;
    ASSERT_TRUE(TryStrToDateTime(DateTimeToStr(value), back));
    // Compares the doubles themselves, so both readings must reach the same bits although the
    // texts differ in padding and seconds.
    EXPECT_EQ(back, value);
}

// ---------------------------------------------------------------- date text back

struct TParseCase {
    const char* text;
    bool valid;
    int year, month, day, hour, minute, second;
};

// GoogleTest finds this by the type of its argument and shows a failing case by its text; without
// it the struct would be printed as raw bytes.
void PrintTo(const TParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

// LocaleTest already derives from Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring a second Test base.
class PolishDateText : public LocaleTest, public ::testing::WithParamInterface<TParseCase> {};

TEST_P(PolishDateText, ReadBack) {
    Use("pl_PL.UTF-8");
    const TParseCase& c = GetParam();
    TDateTime value = -1e9;
    // An assertion, because the checks below make sense only when the outcome is the expected one.
    ASSERT_EQ(TryStrToDateTime(c.text, value), c.valid);
    if (c.valid) {
        EXPECT_EQ(value, EncodeDate(c.year, c.month, c.day) + EncodeTime(c.hour, c.minute, c.second, 0));
        EXPECT_EQ(StrToDateTime(c.text), value);
    } else {
        try {
            StrToDateTime(c.text);
            FAIL() << "read";
        } catch (const EConvertError& e) {
            // The message quotes the text exactly as given, leading and trailing blanks included.
            EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid date and time");
        }
    }
}

// Leading spaces are skipped, but a trailing space, a tab or any other leftover refuses the whole
// text. Day and month take one or two digits, so "031" fails, and the separator must be the
// locale's own. A time needs hours and minutes; seconds may be left out, but not after a second
// colon.
INSTANTIATE_TEST_SUITE_P(Texts, PolishDateText, ::testing::Values(
    TParseCase{"31.12.2023", true, 2023, 12, 31, 0, 0, 0},
    TParseCase{"  31.12.2023", true, 2023, 12, 31, 0, 0, 0},
    TParseCase{"1.2.2023", true, 2023, 2, 1, 0, 0, 0},
    TParseCase{"29.02.2000", true, 2000, 2, 29, 0, 0, 0},
    TParseCase{"01.01.999", true, 999, 1, 1, 0, 0, 0},
    TParseCase{"01.01.0001", true, 1, 1, 1, 0, 0, 0},
    TParseCase{"31.12.2023 13:45", true, 2023, 12, 31, 13, 45, 0},
    TParseCase{"31.12.2023 13:45:07", true, 2023, 12, 31, 13, 45, 7},
    TParseCase{"31.12.2023   7:5:3", true, 2023, 12, 31, 7, 5, 3},
    TParseCase{"31.12.2023 00:00", true, 2023, 12, 31, 0, 0, 0},
    TParseCase{"31.12.2023 23:59:59", true, 2023, 12, 31, 23, 59, 59},
    TParseCase{"", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"   ", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.02.2023", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"29.02.1900", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"01.13.2023", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"00.12.2023", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"01.01.0000", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"01.01.10000", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 ", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023x", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 13:45 ", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 13", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 13:", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 13:45:", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 24:00", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 12:60", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 12:00:60", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023 12:00:00.5", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12.2023T12:00", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31/12/2023", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"2023-12-31", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31.12", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"31..2023", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"-1.12.2023", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"\t31.12.2023", false, 0, 0, 0, 0, 0, 0},
    TParseCase{"031.12.2023", false, 0, 0, 0, 0, 0, 0}));

// The order is that of the locale and is never guessed from the numbers: "2/1/2024" is 1 February,
// and "31/12/2023" fails on month 31 although it would make sense with the day first.
TEST_F(LocaleTest, ReadBackInTheCLocaleOrder) {
    Use("C");
    EXPECT_EQ(StrToDateTime("12/31/2023"), EncodeDate(2023, 12, 31));
    EXPECT_EQ(StrToDateTime("2/1/2024 08:30"), EncodeDate(2024, 2, 1) + EncodeTime(8, 30, 0, 0));
    EXPECT_THROW(StrToDateTime("31/12/2023"), EConvertError);
    EXPECT_THROW(StrToDateTime("31.12.2023"), EConvertError);
}

// One- and two-digit years land in the hundred years from fifty years ago.
TEST_F(LocaleTest, FiftyYearRule) {
    Use("pl_PL.UTF-8");
    const int start = CurrentYear() - 50;
    for (int yy = 0; yy < 100; ++yy) {
        // Puts yy into the century of start and moves it on by 100 years when it falls before
        // start. With start at 1974, 74 stays 1974 while 73 gives 1973, which is too early, and
        // becomes 2073.
        int expected = start / 100 * 100 + yy;
        if (expected < start) expected += 100;
        ASSERT_GE(expected, start);
        ASSERT_LT(expected, start + 100);
        // Below ten both spellings are tried, "5" and "05"; from ten on the two texts are the
        // same.
        for (const std::string& digits : {std::to_string(yy), (yy < 10 ? "0" : "") + std::to_string(yy)}) {
            const std::string text = "15.06." + digits;
            int y = 0, m = 0, d = 0;
            DecodeDate(StrToDateTime(text), y, m, d);
            EXPECT_EQ(y, expected) << text;
        }
    }
    // The edges themselves: fifty years back, and the year before that.
    const auto twoDigits = [](int year) {
        const int yy = year % 100;
        return (yy < 10 ? "0" : "") + std::to_string(yy);
    };
    int y = 0, m = 0, d = 0;
    DecodeDate(StrToDateTime("01.01." + twoDigits(start)), y, m, d);
    EXPECT_EQ(y, start);
    DecodeDate(StrToDateTime("01.01." + twoDigits(start - 1)), y, m, d);
    // The year before the window has the same two digits as the window's last year: with start at
    // 1974, "73" is read as 2073, which is 1974 + 99.
    EXPECT_EQ(y, start + 99);
    // Three digits are a year as written.
    DecodeDate(StrToDateTime("01.01.074"), y, m, d);
    EXPECT_EQ(y, 74);
}

}  // namespace
