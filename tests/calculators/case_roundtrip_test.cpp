// Every registered window, whatever order a case's values are entered in, gives the same answers, and
// a case saved and opened again (8-byte and older 6-byte files alike, in a fresh window of the class
// the file names, as the command line opens it) shows the same inputs and the same answers.
//
// The cases are a window's worked examples where they are at hand and random ones made from each
// field's kind (a rate on the 0.2 grid, an age, an amount with cents, a choice of each radio group,
// list and check box): a random case counts when the window calculates it without an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/numbers.h"
#include "core/real48.h"
#include "rates/rate_history.h"
#include "shell/form/calculator.h"
#include "shell/form/casefile.h"
#include "shell/form/entry.h"
#include "shell/form/rate_group.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"
#include "window_test.h"

namespace {

using arvale::form::CalculatorForm;
using arvale::form::Control;
using arvale::form::ControlKind;
using arvale::form::Entry;
using arvale::form::Form;
using arvale::form::MessageKind;
using Case = std::vector<std::pair<std::string, std::string>>;
using Named = std::vector<std::pair<std::string, std::string>>;

// The worked examples of the faults this test was written for, by window.
const std::map<std::string, std::vector<Case>> kExamples = {
    {"Tformcrat",
     {{{"interestrate", "2.2"}, {"termofyearsbutton", "1"}, {"termstring", "10"}, {"payatbeginningbutton", "1"},
       {"trustcontributiontext", "100000"}, {"annualannuitytext", "6000"}}}},
    {"Tlead_annuityform",
     {{{"interestrate", "5.6"}, {"agestring1", "58"}, {"payatbeginningbutton", "1"}, {"freqbox", "Quarterly"},
       {"trustcontributiontext", "1000000"}, {"annualannuitytext", "60000"}},
      {{"interestrate", "5.6"}, {"termofyearsbutton", "1"}, {"termstring", "15"}, {"payatbeginningbutton", "1"},
       {"trustcontributiontext", "1000000"}, {"annualannuitytext", "60000"}, {"growth_rate", "7.125"}}}},
    {"Tformscin",
     {{{"interestrate", "5.0"}, {"noterate", "7.125"}, {"agestring", "70"}, {"principalstring", "1000000"},
       {"termstring", "10"}, {"basisstring", "200000"}},
      {{"interestrate", "5.0"}, {"noterate", "6.0"}, {"agestring", "80"}, {"principalstring", "1000000"},
       {"termstring", "15"}, {"basisstring", "200000"}}}},
    {"Testate_tax_form",
     {{{"year_of_death_string", "2013"}, {"gross_estate_string", "$8,000,000"}},
      {{"year_of_death_string", "2016"}, {"gross_estate_string", "20000000"}, {"pct_to_charity_string", "50"}}}},
    {"TQform",
     {{{"interestrate", "2.2"}, {"numberoflivesstring", "2"}, {"agestring", "60"}, {"agestring2", "65"},
       {"termstring", "10"}, {"residencevaluestring", "2000000"}}}},
    {"Tamortform",
     {{{"principalstring", "100000"}, {"intereststring", "6"}, {"termbutton", "1"},
       {"paymentstring", "700"}, {"freqstring", "Monthly"}}}},
    {"TTimeValue",
     {{{"PVButton", "1"}, {"intereststring", "5"}, {"futurevaluestring", "1628.89"}, {"termstring", "10"}},
      {{"INTButton", "1"}, {"presentvaluestring", "1000"}, {"futurevaluestring", "1628.89"}, {"termstring", "10"}}}},
};

struct Snapshot {
    Named inputs, results;
};

// The same value: the same text, or the same number however it is written ("7.0" typed, "7" opened;
// "12" and "12.00").
bool SameValue(const std::string& a, const std::string& b) {
    if (a == b) return true;
    try {
        return arvale::form::MoneyTextValue(a) == arvale::form::MoneyTextValue(b);
    } catch (const std::exception&) {
        return false;
    }
}

void ExpectSame(const Named& got, const Named& expected, const char* what) {
    bool same = got.size() == expected.size();
    for (std::size_t k = 0; same && k < got.size(); ++k)
        same = got[k].first == expected[k].first && SameValue(got[k].second, expected[k].second);
    if (same) return;
    std::string g, e;
    for (const auto& [name, text] : got) g += name + "=" + text + " ";
    for (const auto& [name, text] : expected) e += name + "=" + text + " ";
    ADD_FAILURE() << what << " differ:\n  got      " << g << "\n  expected " << e;
}

// What a user sees of a case: every input within reach, every answer and every grid.
Snapshot Take(const Form& w) {
    Snapshot s;
    for (const auto& c : w.controls()) {
        if (arvale::form::IsInputControl(*c) && w.isUsable(*c) && !c->solvable)
            s.inputs.emplace_back(c->name, arvale::form::InputText(*c));
        if (arvale::form::IsResultField(*c)) s.results.emplace_back(c->name, c->text);
        if (c->kind == ControlKind::Grid)
            for (std::size_t r = 0; r < c->cells.size(); ++r) {
                std::string row;
                for (const auto& cell : c->cells[r]) row += cell + '|';
                s.results.emplace_back(c->name + "[" + std::to_string(r) + "]", row);
            }
    }
    return s;
}

std::string Describe(const Case& c) {
    std::string s;
    for (const auto& [name, value] : c) s += name + "=" + value + " ";
    return s;
}

class Rig {
public:
    Rig() {
        services.setToday({2016, 1, 15});
        // The rate server is away: the figures come from the built-in history, as on a machine offline.
        services.http = [](const std::string& url) {
            const arvale::rates::HttpReply r = arvale::rates::GetWithHistory(url, [](const std::string&) {
                return arvale::rates::HttpReply{false, 0, {}, "offline"};
            });
            return arvale::form::HttpResult{r.ok, r.status, r.body, r.error, r.note};
        };
    }

    CalculatorForm* open(const std::string& className) {
        windows.push_back(arvale::form::CreateWindow(className, services));
        return dynamic_cast<CalculatorForm*>(windows.back().get());
    }
    bool anyError() const {
        return std::any_of(services.messages.begin(), services.messages.end(),
                           [](const auto& m) { return m.kind == MessageKind::Error; });
    }
    std::string errors() const {
        std::string s;
        for (const auto& m : services.messages)
            if (m.kind == MessageKind::Error) s += m.text + "; ";
        return s;
    }

    // The case entered in the given order as the command line enters it, then calculated. Null when
    // a value could not be entered or the calculation did not complete without an error.
    CalculatorForm* calculated(const std::string& className, const Case& values) {
        services.messages.clear();
        CalculatorForm* w = open(className);
        try {
            std::vector<Entry> entries;
            for (const auto& [name, value] : values) entries.push_back(arvale::form::CheckEntry(*w, name, value));
            arvale::form::EnterAll(*w, entries, [&](const Entry&) { return !anyError(); });
        } catch (const arvale::form::EntryError& e) {
            services.message(MessageKind::Error, e.what());
        }
        if (anyError()) return nullptr;
        return w->calculate() && !anyError() ? w : nullptr;
    }

    arvale::form::RecordingServices services;
    std::vector<std::unique_ptr<Form>> windows;
};

// A value a user might type into the field, from what kind of field it is.
std::string RandomText(const Control& c, std::mt19937& rng) {
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    if (c.name == "interestrate") return arvale::FormatFixed(0.2 * pick(10, 40), 1);
    if (c.ageField) return std::to_string(pick(40, 85));
    if (c.money) return std::to_string(pick(1, 2000)) + std::to_string(pick(100, 999)) + "." + std::to_string(pick(10, 99));
    if (c.kind == ControlKind::ComboBox && !c.items.empty() && pick(0, 1) == 0)
        return c.items[static_cast<std::size_t>(pick(0, static_cast<int>(c.items.size()) - 1))];
    // A year: one the tax tables and the rate history hold.
    if (c.text.size() == 4 && c.text >= "1900" && c.text <= "2100") return std::to_string(pick(2001, 2016));
    if (pick(0, 2) == 0 && !c.text.empty()) return c.text;
    return std::to_string(pick(1, 20));
}

// A random case built in a live window, control after control in tab order, so that every value is
// one the window takes at that point (a second age only after two lives).
Case RandomCase(Rig& rig, const std::string& className, std::mt19937& rng) {
    CalculatorForm* w = rig.open(className);
    Case values;
    std::vector<std::string> groupsDone;
    const auto enter = [&](const std::string& name, const std::string& value) {
        try {
            if (arvale::form::EnterValue(*w, arvale::form::CheckEntry(*w, name, value))) values.emplace_back(name, value);
        } catch (const arvale::form::EntryError&) {
        }
    };
    // The radio buttons first, then the rest, as the command line enters them.
    for (const bool radios : {true, false})
    for (const auto& owned : w->controls()) {
        const Control& c = *owned;
        if (!arvale::form::IsInputControl(c) || !w->isUsable(c)) continue;
        if ((c.kind == ControlKind::RadioButton) != radios) continue;
        switch (c.kind) {
        case ControlKind::Edit:
        case ControlKind::ComboBox:
            if (!c.readOnly && c.editMask.empty()) enter(c.name, RandomText(c, rng));
            break;
        case ControlKind::DropDownList:
            if (!c.items.empty())
                enter(c.name, c.items[std::uniform_int_distribution<std::size_t>(0, c.items.size() - 1)(rng)]);
            break;
        case ControlKind::CheckBox: enter(c.name, std::uniform_int_distribution<int>(0, 1)(rng) ? "1" : "0"); break;
        case ControlKind::RadioButton: {
            if (std::find(groupsDone.begin(), groupsDone.end(), c.radioGroup) != groupsDone.end()) break;
            groupsDone.push_back(c.radioGroup);
            std::vector<std::string> group;
            for (const auto& o : w->controls())
                if (o->kind == ControlKind::RadioButton && o->radioGroup == c.radioGroup && w->isUsable(*o))
                    group.push_back(o->name);
            enter(group[std::uniform_int_distribution<std::size_t>(0, group.size() - 1)(rng)], "1");
            break;
        }
        default: break;
        }
    }
    // The case is what the window ends with: a value a later choice put out of reach (the timing of
    // a deferred annuity) or a field a later one emptied (the present value once a future value is
    // typed) is no part of it.
    std::erase_if(values, [&](const auto& v) {
        const Control& c = (*w)[v.first];
        const bool emptied = (c.kind == ControlKind::Edit || c.kind == ControlKind::ComboBox) && arvale::form::IsBlank(c.text);
        return !w->isUsable(c) || c.readOnly || emptied;
    });
    return values;
}

// The case file the window wrote, as an older release writes it: every value a 6-byte real.
std::string AsReal48(const std::filesystem::path& from) {
    const std::string bytes = arvale::test::FileBytes(from);
    std::vector<double> values;
    for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8)
        values.push_back(arvale::DecodeDouble(reinterpret_cast<const unsigned char*>(bytes.data()) + k));
    std::filesystem::path to = from;
    to.replace_filename("older-" + from.filename().string());
    arvale::test::WriteCaseFile(to, values, true);
    return to.string();
}

// The file opened as `arvale-calc --open FILE` opens it: the class the file names, a fresh window.
void ExpectReopens(Rig& rig, const std::string& className, const std::string& path, const Snapshot& expected) {
    SCOPED_TRACE(path);
    // The class the file names; windows that share a layout (the two unitrusts) claim each other's
    // files alike, and then the extension alone cannot say which one wrote it.
    const std::optional<std::string> cls = arvale::form::ClassForCaseFile(path);
    if (cls) {
        EXPECT_EQ(*cls, className);
    }
    const std::string& opener = className;
    rig.services.messages.clear();
    CalculatorForm* fresh = rig.open(opener);
    bool opened = false;
    fresh->guarded([&] { opened = fresh->openCaseFileAt(path); });
    ASSERT_TRUE(opened) << rig.errors();
    if (!fresh->resultsCurrent()) fresh->calculate();
    EXPECT_FALSE(rig.anyError()) << rig.errors();
    const Snapshot got = Take(*fresh);
    ExpectSame(got.inputs, expected.inputs, "inputs");
    ExpectSame(got.results, expected.results, "results");
}

// One window: its cases found, entered in three orders, saved and opened again.
void CheckWindow(const std::string& className, const std::filesystem::path& dir) {
    Rig rig;
    if (!rig.open(className)) return;  // not a calculator window

    std::vector<Case> cases;
    if (const auto it = kExamples.find(className); it != kExamples.end()) {
        for (const Case& example : it->second) {
            EXPECT_NE(rig.calculated(className, example), nullptr) << Describe(example) << rig.errors();
            cases.push_back(example);
        }
    }
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string>{}(className)));
    const std::size_t wanted = cases.size() + 3;
    for (int attempt = 0; attempt < 60 && cases.size() < wanted; ++attempt) {
        const Case candidate = RandomCase(rig, className, rng);
        if (rig.calculated(className, candidate)) cases.push_back(candidate);
    }
    EXPECT_GE(cases.size(), 2u) << "no random case of this window calculates";

    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& forward = cases[k];
        SCOPED_TRACE(Describe(forward));
        CalculatorForm* first = rig.calculated(className, forward);
        if (!first) {
            ADD_FAILURE() << rig.errors();
            continue;
        }
        const Snapshot expected = Take(*first);

        Case reverse(forward.rbegin(), forward.rend());
        Case shuffled = forward;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        for (const Case* order : {&reverse, &shuffled}) {
            SCOPED_TRACE("entered as " + Describe(*order));
            CalculatorForm* other = rig.calculated(className, *order);
            if (!other) {
                ADD_FAILURE() << rig.errors();
                continue;
            }
            const Snapshot got = Take(*other);
            ExpectSame(got.inputs, expected.inputs, "inputs");
            ExpectSame(got.results, expected.results, "results");
        }

        if (first->caseFile.extension.empty()) continue;
        const std::filesystem::path path = dir / (className + std::to_string(k) + "." + first->caseFile.extension);
        rig.services.messages.clear();
        if (!first->guarded([&] { first->saveCaseFileAt(path.string()); })) {
            ADD_FAILURE() << "not saved: " << rig.errors();
            continue;
        }
        ExpectReopens(rig, className, path.string(), expected);
        if (first->caseFile.width == arvale::form::CaseWidth::DoubleOrOlderReal48)
            ExpectReopens(rig, className, AsReal48(path), expected);
    }
}

// The values of a saved case file, whatever its width.
std::vector<double> CaseValues(const std::string& path, bool real48) {
    const std::string bytes = arvale::test::FileBytes(path);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    std::vector<double> values;
    for (std::size_t k = 0; k + (real48 ? 6 : 8) <= bytes.size(); k += real48 ? 6 : 8)
        values.push_back(real48 ? arvale::DecodeReal48(at + k) : arvale::DecodeDouble(at + k));
    return values;
}

// What typing refuses a case file cannot bring in: the file is refused with the message typing gives
// (or one naming the choice it holds), before any field of the window changes.
TEST(CaseFileValues, RefusedAsTypingRefusesThemBeforeAnyFieldChanges) {
    const auto dir = std::filesystem::temp_directory_path() / ("arvale-refused-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Case crat = kExamples.at("Tformcrat").front();
    const Case qprt = kExamples.at("TQform").front();
    const Case life = {{"interestrate", "2.2"}, {"numberoflivesstring", "1"}, {"agestring1", "65"}};
    struct Bad {
        const char* className;
        const Case* good;
        std::size_t index;  // the value changed, the code being 0
        double value;
        std::string message;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<Bad> bad = {
        {"Tformcrat", &crat, 1, 2.3, arvale::form::kImproperRateExplained},
        {"Tformcrat", &crat, 14, 3, "This case file holds 3 as the payment frequency, which is none of its choices."},
        {"Tformcrat", &crat, 17, 9, "This case file holds 9 as the mortality table, which is none of its choices."},
        {"TQform", &qprt, 3, 1e9, "This case holds '1000000000' for the length of QPRT term, longer than the field allows (2 characters)."},
        {"TForm1", &life, 1, inf, arvale::form::kImproperRateExplained},
        {"TForm1", &life, 2, inf, "'INF' is not a valid floating point value"},
        {"TForm1", &life, 3, nan, "'NAN' is not a valid floating point value"},
        {"TForm1", &life, 3, 6.5, "'6.5' is not a valid integer value (Age 1)"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.message);
        Rig rig;
        CalculatorForm* good = rig.calculated(b.className, *b.good);
        ASSERT_NE(good, nullptr) << rig.errors();
        const std::string path = (dir / ("good." + good->caseFile.extension)).string();
        ASSERT_TRUE(good->guarded([&] { good->saveCaseFileAt(path); }));
        const bool real48 = good->caseFile.width == arvale::form::CaseWidth::Real48;
        std::vector<double> values = CaseValues(path, real48);
        ASSERT_LT(b.index, values.size());
        values[b.index] = b.value;
        const std::string badPath = (dir / ("bad." + good->caseFile.extension)).string();
        arvale::test::WriteCaseFile(badPath, values, real48);

        CalculatorForm* w = rig.open(b.className);
        const Snapshot before = Take(*w);
        rig.services.messages.clear();
        EXPECT_FALSE(w->OpenCaseFile(badPath));
        ASSERT_EQ(rig.services.messages.size(), 1u);
        EXPECT_EQ(rig.services.messages.front().text, b.message);
        ExpectSame(Take(*w).inputs, before.inputs, "inputs");
    }

    // A file with bytes after its last value is no case of the window.
    Rig rig;
    CalculatorForm* good = rig.calculated("Tformcrat", crat);
    ASSERT_NE(good, nullptr);
    const std::string path = (dir / "long.qv7").string();
    ASSERT_TRUE(good->guarded([&] { good->saveCaseFileAt(path); }));
    std::ofstream(path, std::ios::binary | std::ios::app).put('\0');
    CalculatorForm* w = rig.open("Tformcrat");
    rig.services.messages.clear();
    EXPECT_FALSE(w->OpenCaseFile(path));
    EXPECT_EQ(rig.services.takeMessages(),
              std::vector<std::string>{"Wrong input for life unitrust: the file holds more than the values of this calculator"});

    // Amounts read from 6-byte reals are taken to the cent: 7,272,135.66 is not 7,272,135.660003662.
    std::vector<double> values = CaseValues(path, true);
    values[15] = 7272135.66;
    arvale::test::WriteCaseFile(path, values, true);
    ASSERT_NE(arvale::DecodeReal48(arvale::EncodeReal48(7272135.66).data()), 7272135.66);
    ASSERT_TRUE(w->OpenCaseFile(path)) << rig.errors();
    EXPECT_EQ(w->amount("trustcontributiontext"), 7272135.66);
    std::filesystem::remove_all(dir);
}

TEST(EveryWindowCase, SameAnswersInAnyOrderAndAfterSavingAndOpening) {
    const auto dir = std::filesystem::temp_directory_path() / ("arvale-roundtrip-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& wc : arvale::form::Registry::instance().all()) {
        SCOPED_TRACE(wc.className);
        CheckWindow(wc.className, dir);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
