/*
 * Holds what the calendar utility windows share. The constructor sets the heading and makes the
 * window a top-level one with no field help panel. addAnswer records the answer's name, which the
 * picker change handlers and showAnswer then use to find it. Each picker's change greys the answer
 * until showAnswer repaints it in black.
 */
#include "calculators/finance/calendar_utility.h"

#include <utility>

#include "shell/form/calculator.h"
#include "shell/form/services.h"

namespace arvale::calculators {

CalendarUtility::CalendarUtility(std::string className, std::string windowCaption, std::string headingText)
    : Form(std::move(className), std::move(windowCaption)) {
    heading = std::move(headingText);
    mdiChild = false;
    fieldHelpPanel = false;
}

void CalendarUtility::addPicker(form::Control picker) {
    // The name is copied before the control is moved into add, because both handlers still need it
    // afterwards.
    const std::string name = picker.name;
    add(std::move(picker));
    on(name + "Change", [this] {
        (*this)["calcbutton"].caption = form::kRecalculateCaption;
        (*this)[answer_].fontColour = form::colour::Gray;
    });
    onKey(name, [this, name](char& key) {
        // Every other key passes through untouched. Enter is cleared and focus moves on in tab
        // order.
        if (key != '\r') return;
        key = 0;
        setFocus(nextInTabOrder(name));
    });
}

void CalendarUtility::addAnswer(form::Control answer) {
    answer_ = answer.name;
    answer.result = true;
    add(std::move(answer));
}

void CalendarUtility::showAnswer(const std::string& text) {
    setText(answer_, text);
    (*this)[answer_].fontColour = form::colour::Black;
    (*this)["calcbutton"].caption = form::kCalculateCaption;
    services().setClipboardText(text);
}

}  // namespace arvale::calculators
