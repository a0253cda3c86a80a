/*
 * Counts the days between the two pickers' dates. The window opens with both dates on today, so
 * the first count is zero, or one with the box ticked. Calculate, or a tick or untick of the box,
 * sends the count to the shared showAnswer, which shows it and copies it to the clipboard.
 */
#include "calculators/finance/days_between.h"

#include <cstdlib>
#include <string>

#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace arvale::calculators {

using form::Date;

long DaysBetween(const Date& first, const Date& second, bool includeLastDay) {
    // Serial day numbers are subtracted and the sign dropped, so the order of the dates does not
    // matter. For example, 3 March to 1 March gives 2, and 3 with the last day counted.
    const long days = std::labs(form::DaysFromCivil(second) - form::DaysFromCivil(first));
    return includeLastDay ? days + 1 : days;
}

namespace {

form::Control Picker(const char* name, const char* label) {
    form::Control picker = form::DatePicker(name, label);
    // Both pickers are kept to the years 1900 through 2099.
    picker.minDate = Date{1900, 1, 1};
    picker.maxDate = Date{2099, 12, 31};
    picker.fontColour = form::colour::Navy;
    return picker;
}

}  // namespace

TForm19::TForm19() : CalendarUtility("TForm19", "Days Between Dates", "DAYS BETWEEN DATES") {
    form::Control subheading = form::Label("subheadinglabel", "Days Between Dates");
    subheading.fontColour = form::colour::Navy;
    add(std::move(subheading));
    addPicker(Picker("DateTimePicker1", "Enter First Date"));
    addPicker(Picker("DateTimePicker2", "Enter Second Date"));
    form::Control include = form::Check("Include_box", "Include Last Day in Count ", {});
    include.fontColour = form::colour::Navy;
    add(std::move(include));
    add(form::Button("calcbutton", "Calculate"));
    form::Control answer = form::Edit("answer_string", "", {});
    // Tab skips the answer, so it moves only between the inputs.
    answer.tabStop = false;
    addAnswer(std::move(answer));

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    // Ticking or unticking the box counts again at once.
    on("Include_boxClick", [this] { click("calcbutton"); });
}

void TForm19::FormCreate() {
    // Set directly: opening the window is not a user's change, so nothing is marked stale.
    (*this)["DateTimePicker1"].date = services().today();
    (*this)["DateTimePicker2"].date = services().today();
}

void TForm19::calcbuttonClick() {
    // The box's tick is read at the moment of the click, so its latest state always counts.
    showAnswer(std::to_string(
        DaysBetween((*this)["DateTimePicker1"].date, (*this)["DateTimePicker2"].date, (*this)["Include_box"].checked)));
}

ARVALE_REGISTER_WINDOW(TForm19, "DaysBetweenDates1");

}  // namespace arvale::calculators
