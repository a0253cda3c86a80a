#include "calculators/finance/calendar.h"

#include <string>

#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace arvale::calculators {

using form::Date;

int NearestAge(const Date& birth, const Date& transaction) {
    const int years = transaction.year - birth.year;
    // Days since 1 January of each date's own year. A leap day in only one of the two years shifts
    // these by one for dates after February; the rule below keeps the published day counts as they
    // are. Where that matters (T == B although the dates are a day apart) the date is one day from
    // the birthday, so the age of that birthday, years, is the nearest age anyway.
    const int b = form::DayOfYear(birth);
    const int t = form::DayOfYear(transaction);

    // The steps run in this order, a later one overriding an earlier one where its condition holds.
    int age = t - b > 183 ? years + 1 : years;          // more than half a year past this year's birthday
    if (t < b) age = 366 - b + t > 183 ? years : years - 1;  // this year's birthday still to come
    if (birth.month == transaction.month && birth.day == transaction.day) age = years;  // on the birthday
    return age;
}

Tcalendar::Tcalendar() : CalendarUtility("Tcalendar", "Nearest Age Calculator", "NEAREST AGE CALCULATOR") {
    form::Control birth = form::DatePicker("DateTimePicker1", "Enter Birth Date");
    birth.date = Date{1900, 1, 1};
    birth.minDate = Date{1900, 1, 1};
    addPicker(std::move(birth));
    form::Control transaction = form::DatePicker("DateTimePicker2", "Enter Transaction Date");
    transaction.minDate = Date{1900, 1, 1};
    addPicker(std::move(transaction));
    add(form::Button("calcbutton", form::kCalculateCaption));
    addAnswer(form::Edit("answer", "Nearest Age", {}));

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
}

void Tcalendar::FormCreate() {
    // Set directly: opening the window is not a user's change, so the answer is not marked stale.
    (*this)["DateTimePicker2"].date = services().today();
}

void Tcalendar::calcbuttonClick() {
    showAnswer(std::to_string(NearestAge((*this)["DateTimePicker1"].date, (*this)["DateTimePicker2"].date)));
}

ARVALE_REGISTER_WINDOW(Tcalendar, "NearestAgeCalculator1");

}  // namespace arvale::calculators
