#pragma once
// A calendar date without time, as the date pickers hold it.

#include <optional>
#include <string>

namespace arvale::form {

struct Date {
    int year = 1900;
    int month = 1;
    int day = 1;

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(const Date& d);
long DaysFromCivil(const Date& d);      // days since 1970-01-01 (negative before)
Date CivilFromDays(long days);
int DayOfYear(const Date& d);           // 0 for 1 January
// Case files keep dates as day serials counted from 30 December 1899 (1 January 1900 is 2).
double DateSerial(const Date& d);
// The date of a serial (its whole days), kept within 1 January 1900 .. 31 December 9999: a
// damaged value opens as the nearest date a picker can show instead of failing half-way.
Date DateFromSerial(double serial);
std::string ToIso(const Date& d);       // 2016-01-31
std::optional<Date> FromIso(const std::string& text);  // strict yyyy-mm-dd, valid dates only
std::string ShortDate(const Date& d);   // 1/31/2016, the US short date format

// The date `months` calendar months later (earlier when negative) on the same day of the month, or
// on the month's last day when it is shorter: 31 January + 1 month = 28 or 29 February.
Date AddMonths(const Date& d, int months);

}  // namespace arvale::form
