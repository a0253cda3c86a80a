#pragma once
// The days-between-dates window: the number of whole days from one date to another, the last day
// counted too when asked, left on the clipboard for pasting into a calculator or a document.

#include "calculators/finance/calendar_utility.h"
#include "shell/form/date.h"

namespace arvale::calculators {

// Whole days between the two dates, whichever comes first; one more with the last day counted.
long DaysBetween(const form::Date& first, const form::Date& second, bool includeLastDay);

class TForm19 : public CalendarUtility {
public:
    TForm19();

private:
    void FormCreate();
    void calcbuttonClick();
};

}  // namespace arvale::calculators
