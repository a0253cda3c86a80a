#include "calculators/finance/days_between.h"

#include <cstdlib>
#include <string>

#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace arvale::calculators {

using form::Date;

long DaysBetween(const Date& first, const Date& second, bool includeLastDay) {
    const long days = std::labs(form::DaysFromCivil(second) - form::DaysFromCivil(first));
    return includeLastDay ? days + 1 : days;
}

namespace {

form::Control Picker(const char* name, const char* label) {
    form::Control picker = form::DatePicker(name, label);
    picker.minDate = Date{1900, 1, 1};
    picker.maxDate = Date{2099, 12, 31};
    picker.fontColour = form::colour::Navy;
    return picker;
}

}  // namespace

TForm19::TForm19() : Form("TForm19", "Days Between Dates") {
    heading = "DAYS BETWEEN DATES";
    mdiChild = false;
    fieldHelpPanel = false;

    form::Control subheading = form::Label("subheadinglabel", "Days Between Dates");
    subheading.fontColour = form::colour::Navy;
    add(std::move(subheading));
    add(Picker("DateTimePicker1", "Enter First Date"));
    add(Picker("DateTimePicker2", "Enter Second Date"));
    form::Control include = form::Check("Include_box", "Include Last Day in Count ", {});
    include.fontColour = form::colour::Navy;
    add(std::move(include));
    add(form::Button("calcbutton", "Calculate"));

    // An ordinary edit box out of the tab order, black when current and grey once a date has
    // changed; flagged as the window's result so hosts know what to show.
    form::Control answer = form::Edit("answer_string", "", {});
    answer.result = true;
    answer.tabStop = false;
    add(std::move(answer));

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    // Ticking or unticking the box counts again at once.
    on("Include_boxClick", [this] { click("calcbutton"); });
    on("DateTimePicker1Change", [this] { DateTimePickerChange(); });
    on("DateTimePicker2Change", [this] { DateTimePickerChange(); });
    onKey("DateTimePicker1", [this](char& key) { DateTimePickerKeyPress("DateTimePicker1", key); });
    onKey("DateTimePicker2", [this](char& key) { DateTimePickerKeyPress("DateTimePicker2", key); });
}

void TForm19::FormCreate() {
    // Set directly: opening the window is not a user's change, so nothing is marked stale.
    (*this)["DateTimePicker1"].date = services().today();
    (*this)["DateTimePicker2"].date = services().today();
}

void TForm19::calcbuttonClick() {
    const long days = DaysBetween((*this)["DateTimePicker1"].date, (*this)["DateTimePicker2"].date,
                                  (*this)["Include_box"].checked);
    setText("answer_string", std::to_string(days));
    form::Control& answer = (*this)["answer_string"];
    answer.fontColour = form::colour::Black;
    (*this)["calcbutton"].caption = form::kCalculateCaption;
    services().setClipboardText(answer.text);
}

void TForm19::DateTimePickerChange() {
    (*this)["calcbutton"].caption = form::kRecalculateCaption;
    (*this)["answer_string"].fontColour = form::colour::Gray;
}

void TForm19::DateTimePickerKeyPress(const char* picker, char& key) {
    if (key != '\r') return;
    key = 0;
    setFocus(nextInTabOrder(picker));
}

ARVALE_REGISTER_WINDOW(TForm19, "DaysBetweenDates1");

}  // namespace arvale::calculators
