/*
 * Turns integers, floating-point numbers, dates and times into text, and reads integers and
 * date-times back. A date-time is a double: whole days from 30 December 1899, with the time of day
 * as the fraction. The encoders build it from checked fields, SplitDateTime takes it apart for
 * both decoders, and the text functions sit on top of these. The regional settings are one shared
 * global, read at load or at first use, whichever comes first. The Try functions return false on
 * failure and leave the result untouched; their plain counterparts throw EConvertError.
 */
#include "platform/rtl/SysUtils.h"

#include <langinfo.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

namespace rtl {

// ---------------------------------------------------------------- exceptions

Exception::Exception(std::string message) : FMessage(std::move(message)) {}
Exception::~Exception() = default;

EAbort::EAbort() : Exception("Operation aborted") {}

// ---------------------------------------------------------------- formatting

std::string Format(const char* fmt, ...) {
    // vsnprintf uses up the argument list it is given, and the text takes two passes, one to
    // measure and one to write. So a copy is made before the first pass.
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string result;
    if (needed > 0) {
        result.resize(static_cast<size_t>(needed));
        // The buffer holds needed + 1 bytes: std::string keeps room for its terminator.
        std::vsnprintf(result.data(), result.size() + 1, fmt, again);
    }
    va_end(again);
    return result;
}

// ---------------------------------------------------------------- letter case

namespace {

constexpr char AsciiUpper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Folds only the ASCII letters, whatever the C locale says, so accented letters must match byte
// for byte. Folding never changes the length, so unequal sizes settle it at once.
bool SameText(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

std::string UpperCase(std::string s) {
    for (char& c : s) c = AsciiUpper(c);
    return s;
}

std::string LowerCase(std::string s) {
    for (char& c : s) c = AsciiLower(c);
    return s;
}

// ---------------------------------------------------------------- integers

namespace {

int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Accepts leading blanks, then either hexadecimal digits after $, x, X, 0x or 0X, or a decimal
// number with an optional sign. Nothing may follow the digits, not even a blank, and a sign cannot
// stand before a hexadecimal prefix. $FFFFFFFF gives -1.
bool TryStrToInt(const std::string& s, int32_t& value) noexcept {
    const size_t n = s.size();
    size_t i = 0;
    while (i < n && s[i] == ' ') ++i;
    if (i == n) return false;

    size_t hexStart = 0;
    if (s[i] == '$' || s[i] == 'x' || s[i] == 'X') {
        hexStart = i + 1;
    } else if (s[i] == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hexStart = i + 2;
    }

    if (hexStart != 0) {
        if (hexStart == n) return false;
        uint32_t v = 0;
        for (size_t k = hexStart; k < n; ++k) {
            const int d = HexDigitValue(s[k]);
            if (d < 0) return false;
            // Leading zeros are free; a nonzero digit beyond 32 bits is not.
            if (v > 0x0FFFFFFFu) return false;
            v = (v << 4) | static_cast<uint32_t>(d);
        }
        value = static_cast<int32_t>(v);  // the 32-bit pattern, two's complement
        return true;
    }

    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    if (i == n) return false;
    // Magnitude limit: 2147483648 for a negative number, 2147483647 otherwise.
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    uint32_t v = 0;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return false;
        const uint32_t d = static_cast<uint32_t>(c - '0');
        // Tested before multiplying, so v cannot wrap. In 2147483648 the last digit meets v =
        // 214748364: without a sign (2147483647 - 8) / 10 is 214748363 and the number is refused;
        // with a minus (2147483648 - 8) / 10 is 214748364 and it passes.
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    // Negated as unsigned, because 2147483648 has no positive int32_t: 0u - 0x80000000 is
    // 0x80000000 again, the pattern of -2147483648.
    value = negative ? static_cast<int32_t>(0u - v) : static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const std::string& s) {
    int32_t value = 0;
    if (!TryStrToInt(s, value))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return value;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Also catches negative zero, which would otherwise get a minus sign.
    if (value == 0) return "0";

    // Round to 15 significant digits first; the exponent is that of the rounded value.
    // to_chars, not printf: the C locale's radix character must not get in.
    char buf[40];
    // One digit before the point and 14 after it make the 15. to_chars writes no terminator, so
    // end is kept to bound the reading of the exponent.
    const char* const end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
    // buf: [-]d.dddddddddddddde[+-]XX
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative) ++p;
    std::string digits;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    ++p;
    const bool negativeExponent = *p == '-';
    int exponent = 0;
    std::from_chars(p + 1, end, exponent);
    if (negativeExponent) exponent = -exponent;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const char sep = FormatSettings().DecimalSeparator;
    std::string out = negative ? "-" : "";
    if (exponent >= 15 || exponent < -5) {
        // Scientific only for values that fixed notation cannot hold in 15 digits.
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        out += '0';
        out += sep;
        // 0.00012 has digits 12 and exponent -4, so three zeros go between the separator and the
        // digits.
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // 1234.5 has digits 12345 and exponent 3, so four of them go before the separator. 1500
        // has only the digits 15, its trailing zeros having been stripped, and gets two zeros
        // back.
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits;
            out.append(intDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, intDigits);
            out += sep;
            out.append(digits, intDigits, std::string::npos);
        }
    }
    return out;
}

// ---------------------------------------------------------------- dates

namespace {

constexpr int64_t kMSecsPerDay = 86400000;

// Days from 1 March of year 0 (proleptic Gregorian) to the given date.
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) noexcept {
    // The year is counted from March, so that a leap day falls at its end; January and February
    // belong to the year before. For 30 December 1899 era is 4, yoe 299, doy 304 and doe 109511,
    // which makes day 693899.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * month + 2) / 5, with March as month 0, yields the days before each month: 0, 31, 61,
    // 92 and so on.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

// Day 0 of TDateTime.
constexpr int64_t kDaysFromCivilEpoch = DaysFromCivil(1899, 12, 30);

// The inverse of DaysFromCivil, in eras of 400 years or 146097 days. Day 693899 leaves doe 109511,
// then yoe 299, doy 304 and mp 9, which is 30 December 1899.
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) noexcept {
    // Integer division truncates toward zero, so a negative z is shifted first to land in the era
    // below.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// The day (integer part, toward zero) and the time of day in milliseconds
// (the absolute fraction), rounded to the millisecond as a whole.
void SplitDateTime(TDateTime value, int64_t& day, int64_t& msOfDay) {
    // Far beyond year 9999 either way; keeps the integer arithmetic defined.
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9)
        throw EConvertError("Invalid floating point operation");
    // Rounding the whole value lets a carry reach the day: 1.9999999999 becomes 172800000 ms, day
    // 2 at 0 ms, and not a 24th hour of day 1. -1.25 gives day -1 and 21600000 ms, which is 06:00
    // on 29 December 1899.
    const int64_t total = std::llround(std::fabs(value) * static_cast<double>(kMSecsPerDay));
    day = total / kMSecsPerDay;
    if (value < 0) day = -day;
    msOfDay = total % kMSecsPerDay;
}

std::string TwoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

bool IsLeapYear(int year) noexcept {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) noexcept {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) noexcept {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // 1 January 1900 becomes 2, and dates before 30 December 1899 become negative.
    result = static_cast<TDateTime>(DaysFromCivil(year, month, day) - kDaysFromCivilEpoch);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result)) throw EConvertError("Invalid argument to date encode");
    return result;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) noexcept {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return false;
    // 18:00 is 64800000 ms, or 0.75 of a day. The highest time accepted, 23:59:59.999, stays below
    // 1 and so cannot spill into the next day.
    const int64_t ms = ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    result = static_cast<double>(ms) / static_cast<double>(kMSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime result = 0;
    if (!TryEncodeTime(hour, minute, second, msec, result))
        throw EConvertError("Invalid argument to time encode");
    return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int64_t dayNumber = 0, ms = 0;
    SplitDateTime(value, dayNumber, ms);
    int64_t y = 0;
    CivilFromDays(dayNumber + kDaysFromCivilEpoch, y, month, day);
    year = static_cast<int>(y);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    int64_t dayNumber = 0, ms = 0;
    SplitDateTime(value, dayNumber, ms);
    // ms is below 86400000, so the hour stays within 0 to 23. For 0.75 it is 64800000, and
    // 64800000 / 3600000 is 18.
    msec = static_cast<int>(ms % 1000);
    second = static_cast<int>(ms / 1000 % 60);
    minute = static_cast<int>(ms / 60000 % 60);
    hour = static_cast<int>(ms / 3600000);
}

TDateTime Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    TDateTime date = 0, time = 0;
    // A leap second (tm_sec 60) is shown as the last second of its minute.
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000), time);
    return date + time;
}

std::string DateToStr(TDateTime value) {
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    const TFormatSettings& fs = FormatSettings();
    char year[16];
    std::snprintf(year, sizeof year, "%04d", y);
    const std::string dd = TwoDigits(d), mm = TwoDigits(m);
    const std::string sep(1, fs.DateSeparator);
    switch (fs.DateOrder) {
        case TDateOrder::DMY: return dd + sep + mm + sep + year;
        case TDateOrder::MDY: return mm + sep + dd + sep + year;
        case TDateOrder::YMD: break;
    }
    return year + sep + mm + sep + dd;
}

std::string TimeToStr(TDateTime value) {
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    const std::string sep(1, FormatSettings().TimeSeparator);
    return TwoDigits(h) + sep + TwoDigits(n) + sep + TwoDigits(s);
}

std::string DateTimeToStr(TDateTime value) {
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(value, h, n, s, ms);
    std::string text = DateToStr(value);
    // Midnight shows the date alone, and milliseconds do not count, so half a second past it does
    // too. Date and time come from the same rounded split of value, so they agree.
    if (h != 0 || n != 0 || s != 0) text += ' ' + TimeToStr(value);
    return text;
}

// ---------------------------------------------------------------- date text back

namespace {

// A cursor over a borrowed text, so the string must outlive the scanner. Skip moves only on a
// match, but Number may have consumed digits when it fails; the parser then gives up instead of
// going back.
class TDateScanner {
public:
    explicit TDateScanner(const std::string& s) : FText(s) {}

    bool AtEnd() const { return FPos == FText.size(); }
    bool Skip(char c) {
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }
    int SkipBlanks() {
        int count = 0;
        while (Skip(' ')) ++count;
        return count;
    }
    // One to maxDigits decimal digits; digitCount tells how many were read.
    bool Number(int maxDigits, int& value, int& digitCount) {
        value = 0;
        digitCount = 0;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
            // One digit too many is a failure, not the start of the next field: with maxDigits 2,
            // 123 is refused. The limits of 2 and 4 used below also keep value well within int.
            if (digitCount == maxDigits) return false;
            value = value * 10 + (FText[FPos] - '0');
            ++digitCount;
            ++FPos;
        }
        return digitCount > 0;
    }

private:
    const std::string& FText;
    size_t FPos = 0;
};

// One- and two-digit years go into the hundred years that begin fifty
// years before the current one.
int ExpandYear(int shortYear) {
    int y = 0, m = 0, d = 0;
    DecodeDate(Now(), y, m, d);
    // With 2024 as the current year start is 1974: 80 gives 1980, which stays, and 30 gives 1930,
    // which lies before start and becomes 2030.
    const int start = y - 50;
    int year = start / 100 * 100 + shortYear;
    if (year < start) year += 100;
    return year;
}

// Reads a date in the order of the settings, then, if anything follows, at least one blank and a
// time of hours and minutes with optional seconds. Text left over makes it fail.
bool ParseDateTime(const std::string& s, TDateTime& result) {
    const TFormatSettings& fs = FormatSettings();
    TDateScanner scan(s);
    scan.SkipBlanks();

    // The place of each field in the text; numbers and digits are filled in text order and read
    // back through these.
    int dayIndex = 0, monthIndex = 1, yearIndex = 2;
    switch (fs.DateOrder) {
        case TDateOrder::DMY: break;
        case TDateOrder::MDY: monthIndex = 0; dayIndex = 1; break;
        case TDateOrder::YMD: yearIndex = 0; monthIndex = 1; dayIndex = 2; break;
    }
    int numbers[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && !scan.Skip(fs.DateSeparator)) return false;
        if (!scan.Number(k == yearIndex ? 4 : 2, numbers[k], digits[k])) return false;
    }
    int year = numbers[yearIndex];
    // The digits typed decide, not the value: 99 is expanded, while 0099 is the year 99.
    if (digits[yearIndex] <= 2) year = ExpandYear(year);

    TDateTime date = 0;
    if (!TryEncodeDate(year, numbers[monthIndex], numbers[dayIndex], date)) return false;

    TDateTime time = 0;
    if (!scan.AtEnd()) {
        if (scan.SkipBlanks() == 0) return false;
        int h = 0, n = 0, sec = 0, count = 0;
        if (!scan.Number(2, h, count)) return false;
        if (!scan.Skip(fs.TimeSeparator)) return false;
        if (!scan.Number(2, n, count)) return false;
        // A second separator commits the text to seconds: with a colon as separator 12:30 passes
        // and 12:30: does not.
        if (scan.Skip(fs.TimeSeparator) && !scan.Number(2, sec, count)) return false;
        if (!scan.AtEnd()) return false;
        if (!TryEncodeTime(h, n, sec, 0, time)) return false;
    }
    // Before 30 December 1899 the time of day counts away from zero.
    result = date < 0 ? date - time : date + time;
    return true;
}

}  // namespace

bool TryStrToDateTime(const std::string& s, TDateTime& result) noexcept {
    // ExpandYear goes through DecodeDate, which can throw, and an exception leaving a noexcept
    // function would end the process.
    try {
        return ParseDateTime(s, result);
    } catch (...) {
        return false;
    }
}

TDateTime StrToDateTime(const std::string& s) {
    TDateTime result = 0;
    if (!TryStrToDateTime(s, result))
        throw EConvertError("'" + s + "' is not a valid date and time");
    return result;
}

// ---------------------------------------------------------------- regional settings

namespace {

TFormatSettings g_FormatSettings;  // constant-initialized, so usable before the first read
bool g_FormatSettingsRead = false;

// The order of day, month and year and the first separator of a D_FMT text.
void ReadDateFormat(const char* fmt, TFormatSettings& fs) {
    char order[3] = {0, 0, 0};  // 'D', 'M', 'Y'
    int fields = 0;
    char separator = 0;
    auto field = [&](char f) {
        if (fields < 3) order[fields++] = f;
    };
    // %d.%m.%Y collects D, M, Y and takes the first dot as separator; literal text before the
    // first field is passed over.
    for (const char* p = fmt; *p != '\0'; ++p) {
        if (*p != '%') {
            if (separator == 0 && fields > 0) separator = *p;
            continue;
        }
        ++p;
        // Flags and modifiers of glibc's conversions.
        while (*p != '\0' && std::strchr("EO-_0^#", *p) != nullptr) ++p;
        switch (*p) {
            case 'd': case 'e': field('D'); break;
            case 'm': field('M'); break;
            case 'y': case 'Y': field('Y'); break;
            case 'D':
                field('M'); field('D'); field('Y');
                if (separator == 0) separator = '/';
                break;
            case 'F':
                field('Y'); field('M'); field('D');
                if (separator == 0) separator = '-';
                break;
            // The format ended inside a conversion: one step back lets the loop's ++p land on the
            // terminator and not beyond it.
            case '\0': --p; break;
            default: break;
        }
    }
    // Fewer fields, or an order such as Y, D, M, leave fs.DateOrder as it came.
    if (fields == 3) {
        if (order[0] == 'D' && order[1] == 'M' && order[2] == 'Y') fs.DateOrder = TDateOrder::DMY;
        else if (order[0] == 'M' && order[1] == 'D' && order[2] == 'Y') fs.DateOrder = TDateOrder::MDY;
        else if (order[0] == 'Y' && order[1] == 'M' && order[2] == 'D') fs.DateOrder = TDateOrder::YMD;
    }
    // Only a single-byte separator that cannot be taken for part of a number.
    const unsigned char u = static_cast<unsigned char>(separator);
    if (u > ' ' && u < 0x80 && !(u >= '0' && u <= '9')) fs.DateSeparator = separator;
}

}  // namespace

void LoadFormatSettings(const char* localeName) {
    TFormatSettings fs;
    // An empty name takes the locale from the environment. newlocale makes a separate object, so
    // the process's own locale stays as it is.
    locale_t loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, localeName, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        loc = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (loc != static_cast<locale_t>(0)) {
        ReadDateFormat(nl_langinfo_l(D_FMT, loc), fs);
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        const unsigned char r = static_cast<unsigned char>(radix[0]);
        // A radix character of several bytes does not fit a single char, so a point takes its
        // place.
        fs.DecimalSeparator = r != 0 && r < 0x80 && radix[1] == '\0' ? radix[0] : '.';
        // The strings from nl_langinfo_l belong to loc, so it is freed only after they have been
        // read.
        freelocale(loc);
    } else {
        // Not even "C" could be had: its settings, by hand.
        fs.DateOrder = TDateOrder::MDY;
        fs.DateSeparator = '/';
        fs.DecimalSeparator = '.';
    }
    // FormatSettings hands out references to this one object, so a reload changes what their
    // holders see.
    g_FormatSettings = fs;
    g_FormatSettingsRead = true;
}

const TFormatSettings& FormatSettings() noexcept {
    // Another unit's static initializer may come before ours.
    if (!g_FormatSettingsRead) LoadFormatSettings("");
    return g_FormatSettings;
}

namespace {
// The host's locale as it is when the library loads; read once.
const bool g_FormatSettingsLoaded = (FormatSettings(), true);
}  // namespace

}  // namespace rtl
