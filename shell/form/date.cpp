/*
 * Converts dates between calendar form, days counted from 1970, case-file day serials, ISO and US
 * short text, and adds calendar months. Serials come from the day count shifted by the serial of
 * 1970, so DateSerial and DateFromSerial both rest on DaysFromCivil and CivilFromDays.
 */
#include "shell/form/date.h"

#include <cmath>
#include <cstdio>

namespace arvale::form {

namespace {
// DaysFromCivil gives -25567 for 1 January 1900, and -25567 + 25569 = 2, the serial the header
// gives for that day.
constexpr long kSerialOf1970 = 25569;  // 1 January 1970 as a day serial
}  // namespace

double DateSerial(const Date& d) { return static_cast<double>(DaysFromCivil(d) + kSerialOf1970); }

Date DateFromSerial(double serial) {
    const double first = DateSerial(Date{1900, 1, 1}), last = DateSerial(Date{9999, 12, 31});
    // A fraction is dropped, so serial 2.75 opens as 1 January 1900; anything below 2 also opens
    // as that date.
    const double whole = serial >= first ? (serial <= last ? std::floor(serial) : last) : first;  // NaN: first
    return CivilFromDays(static_cast<long>(whole) - kSerialOf1970);
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(const Date& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= DaysInMonth(d.year, d.month);
}

// Howard Hinnant's civil-from-days algorithms.
long DaysFromCivil(const Date& d) {
    // Counts years from March, so February ends the year and its leap day falls last; mp is 0 for
    // March and 11 for February.
    long y = d.year - (d.month <= 2 ? 1 : 0);
    // Subtracting 399 makes the division round down for negative years, so every 400-year era
    // starts on a whole era.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long mp = (d.month + 9) % 12;
    const long doy = (153 * mp + 2) / 5 + d.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date CivilFromDays(long z) {
    z += 719468;
    // Same rounding down as above, so days before 0000-03-01 fall into the previous era.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Date{static_cast<int>(y + (month <= 2 ? 1 : 0)), month, day};
}

int DayOfYear(const Date& d) { return static_cast<int>(DaysFromCivil(d) - DaysFromCivil(Date{d.year, 1, 1})); }

std::string ToIso(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::optional<Date> FromIso(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Digits in every other place: sscanf alone would take a sign or a blank ("+015-02-28").
    for (std::size_t k = 0; k < text.size(); ++k)
        if (k != 4 && k != 7 && (text[k] < '0' || text[k] > '9')) return std::nullopt;
    // A successful parse returns 3; a fourth count would mean text followed the day.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    Date date{y, m, d};
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

std::string ShortDate(const Date& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

Date AddMonths(const Date& d, int months) {
    const long index = static_cast<long>(d.year) * 12 + (d.month - 1) + months;
    // Rounds down for negative indexes: index -1 gives year -1 and month 12.
    const int year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    const int month = static_cast<int>(index - static_cast<long>(year) * 12) + 1;
    const int last = DaysInMonth(year, month);
    // For example, 31 January plus one month gives last = 28 or 29, so the day becomes the end of
    // February.
    return Date{year, month, d.day < last ? d.day : last};
}

}  // namespace arvale::form
