// Every registered window, every number it takes: a valid case is entered, then one field at a time
// gets what a slip of the keyboard gives (nothing, a minus sign, zero, letters, an exponent, a digit
// run longer than any field) and Calculate is pressed. Each must be refused with a message that
// points at the field (the focus goes there, or the message names it), or calculate something a
// return could carry: no NaN or infinity, no money in exponent form, no negative amount where none
// can be, and no conversion message quoting an empty text the user never typed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/form/calculator.h"
#include "shell/form/entry.h"
#include "shell/form/registry.h"

#include "transfer_tax/transfer_tax_window_test.h"

namespace {

using arvale::test::Inputs;
using arvale::test::Texts;
namespace form = arvale::form;

// One valid case per window class (today is 12 December 2026). A window that takes no number (the
// calendar utilities) needs none.
const std::map<std::string, Inputs>& ValidCases() {
    static const std::map<std::string, Inputs> cases = {
        {"Tamortform", {{"principalstring", "100000"}, {"intereststring", "6"}, {"Termstring", "30"}}},
        {"TCGAform", {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"},
                      {"annualannuitytext", "5000"}}},
        {"TCGAform1", {{"interestrate", "2.2"}, {"agestring1", "60"}, {"deferralstring", "5"},
                       {"trustcontributiontext", "100000"}, {"annualannuitytext", "5000"}}},
        {"Testate_tax_form", {{"year_of_death_string", "2016"}, {"gross_estate_string", "10000000"},
                              {"debts_string", "100000"}, {"pct_to_charity_string", "10"}}},
        {"TForm1", {{"interestrate", "2.2"}, {"agestring1", "65"}}},
        {"Tform10", {{"agestring1", "65"}}},
        {"Tform11", {{"interestrate", "5"}, {"agestring1", "65"}, {"contributionstring", "100000"}}},
        {"Tform12", {{"interestrate", "2.2"}, {"payratestring", "5"}, {"agestring1", "65"},
                     {"contributionstring", "100000"}}},
        {"Tform13", {{"interestrate", "2.2"}, {"agexstring", "60"}, {"ageystring", "70"}}},
        {"Tform14", {{"interestrate", "2.2"}, {"agestring", "65"}, {"initstring", "100000"}}},
        {"Tform15", {{"interestrate", "2.2"}, {"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"}}},
        {"Tform16", {{"interestrate", "2.2"}, {"agestring", "65"}, {"agestring2", "60"}, {"termstring", "10"}}},
        {"Tform17", {{"interestrate", "2.2"}, {"termstring", "2"}, {"transferamountstring", "1000000"},
                     {"annualannuitystring", "500000"}}},
        {"Tform18", {{"interestrate", "2.2"}, {"age_x_string", "60"}, {"age_y_string", "70"}}},
        {"Tform2", {{"agestring", "65"}}},
        {"Tform20", {{"age_x_string", "60"}, {"age_y_string", "70"}}},
        {"Tform3", {{"interestrate", "2.2"}, {"agestring", "65"}, {"depreciablelifestring", "30"},
                    {"depreciabledollarstring", "200000"}, {"nondepreciabledollarstring", "100000"}}},
        {"Tform4", {{"interestrate", "2.2"}, {"age", "65"}}},
        {"Tform5", {{"interestrate", "2.2"}, {"termstring", "10"}, {"agestring", "65"}}},
        {"Tform6", {{"agestring", "60"}, {"age2string", "70"}}},
        {"Tform7", {{"interestrate", "2.2"}, {"termstring", "10"}, {"agestring", "65"}}},
        {"Tform8", {{"interestrate", "6.0"}, {"trustvaluetext", "2000000"}, {"annuity_amount_text", "60000"}}},
        {"TForm9", {{"transfer_year_string", "2013"}, {"taxable_gift", "8000000"}, {"Prior_gifts", "500000"}}},
        {"Tformcrat", {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"},
                       {"annualannuitytext", "5000"}}},
        {"Tformscin", {{"interestrate", "6.0"}, {"noterate", "6.0"}, {"agestring", "65"}, {"termstring", "10"},
                       {"principalstring", "1000000"}, {"basisstring", "200000"}}},
        {"Tlead_annuityform", {{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"termstring", "10"}, {"trustcontributiontext", "1000000"},
                               {"annualannuitytext", "50000"}}},
        {"Tleadunitrustform", {{"interestrate", "2.2"}, {"payratestring", "5"}, {"agestring1", "65"},
                               {"contributionstring", "100000"}}},
        {"Tnetnetform", {{"interestrate", "2.0"}, {"transfer_year_string", "2013"}, {"taxable_gift", "8000000"},
                         {"agestring", "70"}}},
        {"TPriorgifts", {{"Transfer_year_string", "2012"}, {"year2012string", "1000000"}}},
        {"Tprtann", {{"interestrate", "2.2"}, {"agestring1", "65"}, {"trustcontributiontext", "100000"}}},
        {"TQform", {{"interestrate", "2.2"}, {"agestring", "60"}, {"termstring", "10"},
                    {"residencevaluestring", "500000"}}},
        {"TStream", {{"paymentstring", "100"}, {"intereststring", "5"}, {"termstring", "10"}}},
        {"Ttermform", {{"interestrate", "2.2"}, {"termlength", "10"}}},
        {"TTimeValue", {{"presentvaluestring", "1000"}, {"intereststring", "5"}, {"termstring", "10"}}},
    };
    return cases;
}

struct Probe {
    const char* what;
    std::string value;
};
const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = {
        {"blank", ""}, {"negative", "-5"}, {"zero", "0"}, {"non-numeric", "abc"}, {"1e300", "1e300"},
        {"over-long", std::string(400, '9')},
    };
    return probes;
}

// A field a user types a number into, once the valid case is in: shown, enabled, not an answer.
bool TakesNumber(const form::Form& w, const form::Control& c) {
    const bool typed = c.kind == form::ControlKind::Edit || c.kind == form::ControlKind::ComboBox;
    return typed && !c.readOnly && !(c.result && !c.solvable) && w.isUsable(c);
}

// Amounts that carry a sign: the cash flows of the time-value and loan windows (money paid out is
// negative), and the remainder of an annuity trust whose annuity is worth more than the trust (which
// the window flags as failing the 10 percent test). Any other amount below nothing cannot be.
bool MayBeNegative(const std::string& className, const std::string& field) {
    static const std::set<std::string> signedWindows = {"TStream", "TTimeValue", "Tamortform"};
    return signedWindows.count(className) || (className == "Tformcrat" && field == "remaindervaluetext");
}

// Fields that differ only by their numbers (agestring1..10, year77string..year2099string) are one
// kind of field: the first stands for them all.
std::string Family(const std::string& name) {
    std::string f;
    for (char ch : name) f += std::isdigit(static_cast<unsigned char>(ch)) ? '#' : ch;
    return f;
}

// What the window shows after a completed calculation that no return could carry, or "".
std::string Insane(const std::string& text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos) return "NaN or infinity";
    if (text.find('$') != std::string::npos && lower.find('e') != std::string::npos) return "money in exponent form";
    return "";
}

class EveryNumberOfEveryWindow : public arvale::test::TransferTaxWindowTest {
protected:
    // The words of a field's name in a message, as the windows name it.
    static bool Names(const std::string& message, const form::Control& field) {
        const std::string name = form::FieldName(field);
        if (name.empty()) return false;
        std::string m = message, n = name;
        for (auto* s : {&m, &n})
            std::transform(s->begin(), s->end(), s->begin(), [](unsigned char ch) { return std::tolower(ch); });
        return m.find(n) != std::string::npos;
    }

    // One probe on one field over the valid case: "" when it was handled soundly, else what went wrong.
    std::string probe(const std::string& className, const Inputs& valid, const std::string& field, const Probe& p) {
        windows.clear();
        form::CalculatorForm& win = open(className);
        enter(valid);
        messages();
        form::Entry entry;
        try {
            entry = form::CheckEntry(win, field, p.value);
        } catch (const form::EntryError&) {
            return "";  // refused before it reached the window, with the field named
        }
        if (!form::EnterValue(win, entry)) return "";
        Texts said = messages();
        if (!said.empty() && win.focused() == field) return "";  // the field check kept the focus there
        const bool completed = win.calculate();
        for (const auto& m : messages()) said.push_back(m);
        for (const auto& m : said)
            if (m.find("''") != std::string::npos) return "a conversion message about an empty text: " + m;
        if (!completed) {
            if (said.empty()) return "stopped without a word";
            if (win.focused() == field) return "";
            for (const auto& m : said)
                if (Names(m, win[field])) return "";
            return "refused without pointing at the field (focus in " + win.focused() + "): " + said.back();
        }
        for (const auto& c : win.controls()) {
            if (!form::IsResultField(*c) || !c->visible) continue;
            if (const std::string why = Insane(c->text); !why.empty()) return why + " in " + c->name + ": " + c->text;
            if (c->text.find("-$") != std::string::npos && !MayBeNegative(className, c->name))
                return "a negative amount in " + c->name + ": " + c->text;
            for (const auto& row : c->cells)
                for (const auto& cell : row)
                    if (const std::string why = Insane(cell); !why.empty()) return why + " in " + c->name + ": " + cell;
        }
        return "";
    }
};

TEST_F(EveryNumberOfEveryWindow, IsRefusedByNameOrCalculatesSomethingSound) {
    for (const auto& wc : form::Registry::instance().all()) {
        SCOPED_TRACE(wc.className);
        if (!dynamic_cast<form::CalculatorForm*>(form::CreateWindow(wc.className, services).get())) continue;
        form::CalculatorForm& first = open(wc.className);
        const auto valid = ValidCases().find(wc.className);
        std::vector<std::string> fields;
        std::set<std::string> families;
        if (valid != ValidCases().end()) {
            enter(valid->second);
            ASSERT_TRUE(first.calculate()) << ::testing::PrintToString(messages());
            messages();
        }
        for (const auto& c : first.controls())
            if (TakesNumber(first, *c) && families.insert(Family(c->name)).second) fields.push_back(c->name);
        if (valid == ValidCases().end()) {
            EXPECT_TRUE(fields.empty()) << "no valid case for a window that takes numbers";
            continue;
        }
        EXPECT_FALSE(fields.empty()) << "the valid case leaves no number to probe";
        for (const std::string& field : fields)
            for (const Probe& p : Probes()) EXPECT_EQ(probe(wc.className, valid->second, field, p), "") << field << " " << p.what;
    }
}

}  // namespace
