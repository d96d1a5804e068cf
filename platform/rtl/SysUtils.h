// Run-time library: exceptions, conversions, dates and regional settings.
// All text is Windows-1250 bytes in std::string.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    ~Exception() override;
    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// The silent abort: whoever raises it has already told the user.
class EAbort : public Exception {
public:
    EAbort();
    explicit EAbort(std::string message) : Exception(std::move(message)) {}
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EListError : public Exception {
public:
    using Exception::Exception;
};

class EInOutError : public Exception {
public:
    EInOutError(std::string message, int errorCode)
        : Exception(std::move(message)), ErrorCode(errorCode) {}
    int ErrorCode;
};

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// printf-style formatting of the system's messages (%s, %d and widths).
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Letter case of the ASCII letters only: every other byte, a Windows-1250
// letter too, stays as it is, whatever the locale.
bool SameText(std::string_view a, std::string_view b) noexcept;
std::string UpperCase(std::string s);
std::string LowerCase(std::string s);

// Text to a 32-bit integer: leading blanks, then a signed decimal or a
// "$", "x", "X", "0x", "0X" hexadecimal pattern, nothing after it.
bool TryStrToInt(const std::string& s, int32_t& value) noexcept;
// Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(const std::string& s);

std::string IntToStr(int64_t value);
// General notation, up to 15 significant digits, the decimal separator.
std::string FloatToStr(double value);

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// Raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result) noexcept;
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) noexcept;
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
bool IsLeapYear(int year) noexcept;
int DaysInMonth(int year, int month) noexcept;
TDateTime Now();

// Short date format (four-digit year always), long time format, and the
// date with a time part only when the time of day is not midnight.
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);

// Three numbers in the short format's order, separated by its date
// separator, optionally a blank and a time; one- and two-digit years by
// the fifty-year rule. Raises EConvertError "'%s' is not a valid date and time".
TDateTime StrToDateTime(const std::string& s);
bool TryStrToDateTime(const std::string& s, TDateTime& result) noexcept;

enum class TDateOrder { DMY, MDY, YMD };

struct TFormatSettings {
    TDateOrder DateOrder = TDateOrder::YMD;
    char DateSeparator = '-';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
};

// Read once from the environment's locale when the library loads.
const TFormatSettings& FormatSettings() noexcept;
// Re-reads them from the named locale ("" for the environment's); for tests.
void LoadFormatSettings(const char* localeName);

}  // namespace rtl
