#pragma once
// The nearest-age window: a birth date and a transaction date give the age at the nearest
// birthday, which the actuarial tables are entered by. The answer is left on the clipboard so an
// age field of a calculator can paste it with a double-click.

#include "calculators/finance/calendar_utility.h"
#include "shell/form/date.h"

namespace arvale::calculators {

// Age at the nearest birthday on `transaction` for someone born on `birth`, by the day-of-year rule
// the tables were published with (183 days past a birthday still rounds down; a year counts as 366
// days when the birthday is still to come). A transaction before the birth gives zero or a negative
// age, which is returned unchanged.
int NearestAge(const form::Date& birth, const form::Date& transaction);

class Tcalendar : public CalendarUtility {
public:
    Tcalendar();

private:
    void FormCreate();
    void calcbuttonClick();
};

}  // namespace arvale::calculators
