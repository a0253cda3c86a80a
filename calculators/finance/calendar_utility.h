#pragma once
// What the two calendar utilities (the nearest age and the days between dates) share: an ordinary
// top-level window of date pickers and a Calculate button that shows one answer and leaves it on the
// clipboard, for pasting into a calculator or a document.

#include <string>

#include "shell/form/form.h"

namespace arvale::calculators {

class CalendarUtility : public form::Form {
protected:
    CalendarUtility(std::string className, std::string windowCaption, std::string headingText);

    // A date picker whose change greys the answer and asks for a recalculation, and on which Enter
    // moves to the next control.
    void addPicker(form::Control picker);
    // The answer: an ordinary edit box, not a calculator's silver result field; flagged as the
    // window's result so hosts know what to show.
    void addAnswer(form::Control answer);
    // The answer shown in black, the button back to "&Calculate", and the answer on the clipboard.
    void showAnswer(const std::string& text);

private:
    std::string answer_;
};

}  // namespace arvale::calculators
