/*
 * Builds the input groups that calculator windows share: mortality table radio buttons, payment
 * frequency buttons or a frequency drop-down list, end/beginning timing radios, a lives count with
 * its age fields, a term field, and a writer that fills result fields in one batch. Each group
 * keeps a reference to its CalculatorForm and declares its controls and wires their handlers in
 * add(). add() must run before reset, the readers or the case fields, because those look the
 * controls up by name. The Change and Click handlers the groups register mark results stale, and
 * ResultWriter::commit marks them current. caseField() gives the getter and setter a case file
 * uses; on load a nonzero stored value that matches no control is refused.
 */
#include "shell/form/groups.h"

#include <cmath>

#include "core/mortality.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/input_bounds.h"

namespace arvale::form {

// ---- mortality tables ----

const std::vector<TableButton>& MortalityTableButtons() {
    // Built once, on the first call. The first entry is the default: reset checks it, and
    // selectedTableCode falls back to it when no button is checked.
    static const std::vector<TableButton> buttons = {
        // The table in force for valuation dates from June 2023; case files store it as 5, so a file
        // saved with 1 (2000CM, the current table of its day) still opens on 2000CM.
        {"currentmortalitybutton", "Current Mortality Table", kTable2010CM},
        {"table2000cmbutton", "Mortality Table 2000CM", kTable2000CM},
        {"table90cmbutton", "Mortality Table 90CM", kTable90CM},
        {"table80cnsmtbutton", "Mortality Table 80CNSMT", kTable80CNSMT},
    };
    return buttons;
}

MortalityGroup::MortalityGroup(CalculatorForm& form) : MortalityGroup(form, Options{}) {}
MortalityGroup::MortalityGroup(CalculatorForm& form, Options options) : form_(form), options_(std::move(options)) {}

// A copy with the extra buttons appended after the standard ones, so any search by code reaches
// the standard buttons first.
std::vector<TableButton> MortalityGroup::buttons() const {
    std::vector<TableButton> all = MortalityTableButtons();
    all.insert(all.end(), options_.extraButtons.begin(), options_.extraButtons.end());
    return all;
}

// An override in options_.names is checked before the button list, so it wins over the default
// name. The result is empty when no button carries the code.
std::string MortalityGroup::buttonName(int code) const {
    for (const auto& [c, name] : options_.names)
        if (c == code) return name;
    for (const TableButton& b : buttons())
        if (b.code == code) return b.name;
    return {};
}

// Each click handler captures this, so the group object must outlive the form's handlers.
void MortalityGroup::add() {
    form_.add(Group(options_.box, options_.caption, options_.parent));
    for (const TableButton& b : buttons()) {
        const std::string name = buttonName(b.code);
        form_.add(Radio(name, b.caption, options_.box, options_.helpContext));
        form_.on(name + "Click", [this] { form_.MarkResultsStale(); });
    }
}

// setChecked fires the button's Click handler only when its state changes, and that handler marks
// results stale.
void MortalityGroup::reset() { form_.setChecked(buttonName(MortalityTableButtons().front().code)); }

// The code of the first checked button in buttons() order, or the first standard table's code when
// none is checked.
int MortalityGroup::selectedTableCode() const {
    for (const TableButton& b : buttons())
        if (form_[buttonName(b.code)].checked) return b.code;
    return MortalityTableButtons().front().code;
}

const MortalityTable& MortalityGroup::table() const { return MortalityTable::ForCode(selectedTableCode()); }

std::string MortalityGroup::tableName() const { return "Table " + table().name(); }

// For a code MortalityTable knows, the caption comes from the table's name. For an extra button
// with no such table, it is the button's own caption. Otherwise it is empty.
std::string MortalityGroup::checkedCaption() const {
    const int code = selectedTableCode();
    if (const MortalityTable* t = MortalityTable::Find(code)) return "Mortality Table " + t->name();
    for (const TableButton& b : buttons())
        if (b.code == code) return b.caption;
    return {};
}

// Returns false and leaves the selection alone when no button carries the code.
bool MortalityGroup::checkTableForCode(int code) {
    const std::string name = buttonName(code);
    if (name.empty()) return false;
    form_.setChecked(name);
    return true;
}

// The code is stored as a double. On load, 0 leaves the current choice, a value equal to a
// button's code checks that button, and anything else (3.5, say) is refused.
CaseField MortalityGroup::caseField() {
    return {[this] { return static_cast<double>(selectedTableCode()); },
            [this](double v) {
                for (const TableButton& b : buttons())
                    if (v == b.code) {
                        checkTableForCode(b.code);
                        return;
                    }
                if (v != 0) RefuseStoredChoice("mortality table", v);
            }};
}

// ---- frequency ----

namespace {
// m is the number of periods per year that matches the word: Annual is 1 and Weekly is 52.
struct Frequency {
    int m;
    const char* word;
    const char* button;
    const char* caption;
};
// This order sets the radio order and the drop-down item order; Annual, first, is the default.
constexpr Frequency kFrequencies[] = {
    {1, "Annual", "annualbutton", "&Annual"},
    {2, "Semiannual", "semiannualbutton", "&Semiannual"},
    {4, "Quarterly", "quarterlybutton", "&Quarterly"},
    {12, "Monthly", "monthlybutton", "&Monthly"},
    {52, "Weekly", "weeklybutton", "&Weekly"},
};
}  // namespace

// Empty for an m the table lacks, such as 3.
std::string FrequencyWord(int m) {
    for (const Frequency& f : kFrequencies)
        if (f.m == m) return f.word;
    return {};
}

// Exact, case-sensitive match; 0 for any other word, which callers read as no frequency.
int FrequencyFromWord(const std::string& word) {
    for (const Frequency& f : kFrequencies)
        if (word == f.word) return f.m;
    return 0;
}

// Months in one period for the frequencies that split the year into whole months, e.g. m=4 gives
// 3. Weekly (52) and unknown values give 0.
int MonthsPerPeriod(int m) {
    switch (m) {
    case 1: return 12;
    case 2: return 6;
    case 4: return 3;
    case 12: return 1;
    default: return 0;
    }
}

FrequencyButtons::FrequencyButtons(CalculatorForm& form) : FrequencyButtons(form, Options{}) {}
FrequencyButtons::FrequencyButtons(CalculatorForm& form, Options options)
    : form_(form), options_(std::move(options)) {}

// The weekly button is added only when options_.weekly is set. Each click handler records its m in
// m_ before marking results stale, so m_ follows the last button clicked.
void FrequencyButtons::add() {
    form_.add(Group(options_.box, options_.caption, options_.parent));
    for (const Frequency& f : kFrequencies) {
        if (f.m == 52 && !options_.weekly) continue;
        const std::string caption = f.m == 12 ? options_.monthlyCaption : f.caption;
        form_.add(Radio(f.button, caption, options_.box, options_.helpContext));
        const int m = f.m;
        form_.on(std::string(f.button) + "Click", [this, m] {
            m_ = m;
            form_.MarkResultsStale();
        });
    }
}

// m_ is set directly because setChecked fires no Click when Annual is already checked, and the
// handler would not update m_.
void FrequencyButtons::reset() {
    m_ = 1;
    form_.setChecked("annualbutton");
}

// Reads the radios rather than m_. find() skips a weekly button that was never added, and the
// result is 0 when none is checked.
int FrequencyButtons::checkedM() const {
    for (const Frequency& f : kFrequencies)
        if (const Control* c = form_.find(f.button); c && c->checked) return f.m;
    return 0;
}

// has() makes a weekly m fail when the window has no weekly button.
bool FrequencyButtons::checkForM(int m) {
    for (const Frequency& f : kFrequencies)
        if (f.m == m && form_.has(f.button)) {
            form_.setChecked(f.button);
            m_ = m;  // also when the button was checked already
            return true;
        }
    return false;
}

// The getter stores m_, not the radios. On load, 0 keeps the current choice, and a value with no
// matching button is refused.
CaseField FrequencyButtons::caseField() {
    return {[this] { return static_cast<double>(m_); },
            [this](double v) {
                for (const Frequency& f : kFrequencies)
                    if (v == f.m && checkForM(f.m)) return;
                if (v != 0) RefuseStoredChoice("payment frequency", v);
            }};
}

FrequencyList::FrequencyList(CalculatorForm& form) : FrequencyList(form, Options{}) {}
FrequencyList::FrequencyList(CalculatorForm& form, Options options) : form_(form), options_(std::move(options)) {}

// When options_.box is set, a group box is added and the list is placed inside it. setItemIndex
// fires no events, so picking Annual here does not mark results stale.
void FrequencyList::add() {
    std::string parent = options_.parent;
    if (!options_.box.empty()) {
        form_.add(Group(options_.box, options_.boxCaption, options_.parent));
        parent = options_.box;
    }
    std::vector<std::string> items;
    for (const Frequency& f : kFrequencies)
        if (f.m != 52 || options_.weekly) items.emplace_back(f.word);
    Control list = DropDown(options_.name, options_.label, parent, std::move(items));
    list.helpContext = options_.helpContext;
    form_.add(std::move(list));
    form_.setItemIndex(options_.name, 0);
    form_.on(options_.name + "Change", [this] { form_.MarkResultsStale(); });
}

void FrequencyList::reset() { form_.setItemIndex(options_.name, 0); }

// Throws when the text is not a frequency word (an empty text, for instance); under fire() that
// fault stops the handler and is shown in an error box.
int FrequencyList::m() const {
    const std::string& text = form_[options_.name].text;
    const int m = FrequencyFromWord(text);
    if (m == 0) throw RuntimeError("'" + text + "' is not a payment frequency");
    return m;
}

std::string FrequencyList::word() const { return form_[options_.name].text; }

// Searches the list's own items, so Weekly fails when the list left it out. An unknown m gives an
// empty word, which matches nothing.
bool FrequencyList::selectForM(int m) {
    const std::string word = FrequencyWord(m);
    const Control& c = form_[options_.name];
    for (std::size_t k = 0; k < c.items.size(); ++k)
        if (!word.empty() && c.items[k] == word) {
            form_.setItemIndex(options_.name, static_cast<int>(k));
            return true;
        }
    return false;
}

// The getter calls m(), so saving a case throws when the list text is not a frequency word.
CaseField FrequencyList::caseField() {
    return {[this] { return static_cast<double>(m()); },
            [this](double v) {
                for (const Frequency& f : kFrequencies)
                    if (v == f.m && selectForM(f.m)) return;
                if (v != 0) RefuseStoredChoice("payment frequency", v);
            }};
}

// ---- timing ----

TimingButtons::TimingButtons(CalculatorForm& form) : TimingButtons(form, Options{}) {}
// Picks one of three naming schemes for the two radio buttons.
TimingButtons::TimingButtons(CalculatorForm& form, Options options) : form_(form), options_(std::move(options)) {
    switch (options_.names) {
    case Names::EndPeriod: end_ = "endperiodbutton", beginning_ = "beginningperiodbutton"; break;
    case Names::PayAt: end_ = "payatendbutton", beginning_ = "payatbeginningbutton"; break;
    case Names::Plain: end_ = "endbutton", beginning_ = "beginningbutton"; break;
    }
}

// The end button is declared checked, so a new window starts at end of period without firing a
// Click. beginningFirst changes only the declaration order, which is the tab and layout order.
void TimingButtons::add() {
    form_.add(Group(options_.box, options_.caption, options_.parent));
    Control end = Radio(end_, options_.endCaption, options_.box, options_.helpContext);
    Control beginning = Radio(beginning_, options_.beginningCaption, options_.box, options_.helpContext);
    end.checked = true;  // end of period at start
    if (options_.beginningFirst) {
        form_.add(std::move(beginning));
        form_.add(std::move(end));
    } else {
        form_.add(std::move(end));
        form_.add(std::move(beginning));
    }
    form_.on(end_ + "Click", [this] { form_.MarkResultsStale(); });
    form_.on(beginning_ + "Click", [this] { form_.MarkResultsStale(); });
}

void TimingButtons::reset() { form_.setChecked(end_); }

bool TimingButtons::atBeginning() const { return form_[beginning_].checked; }

void TimingButtons::setAtBeginning(bool beginning) { form_.setChecked(beginning ? beginning_ : end_); }

// The caller chooses the stored code for each radio button.
CaseField TimingButtons::caseField(int beginningCode, int endCode) {
    return RadioField(form_, {{beginning_, beginningCode}, {end_, endCode}});
}

// ---- lives and ages ----

LivesGroup::LivesGroup(CalculatorForm& form) : LivesGroup(form, Options{}) {}
// Clamped so that age field 1 always exists.
LivesGroup::LivesGroup(CalculatorForm& form, Options options) : form_(form), options_(std::move(options)) {
    if (options_.ages < 1) options_.ages = 1;
}

// Default message from maxLives: with 5 it is "Maximum Number of Lives = 5". The exit message
// falls back to this one.
std::string LivesGroup::tooManyOnChange() const {
    return options_.tooManyOnChange.empty() ? "Maximum Number of Lives = " + std::to_string(options_.maxLives)
                                            : options_.tooManyOnChange;
}

std::string LivesGroup::tooManyOnExit() const {
    return options_.tooManyOnExit.empty() ? tooManyOnChange() : options_.tooManyOnExit;
}

// Each age label comes from ageLabels by position, else ageLabel plus the number ("Age 3"). Fields
// after the first start disabled until the count enables them. With agesPerRow 3, ages 1, 4 and 7
// begin new rows.
void LivesGroup::add() {
    Control count = Edit(options_.countName, options_.countLabel, options_.parent, options_.countMaxLength,
                         options_.helpContext);
    count.text = options_.countInitial;
    form_.add(std::move(count));
    const std::string agesParent = options_.agesParent.empty() ? options_.parent : options_.agesParent;
    for (int k = 1; k <= options_.ages; ++k) {
        const std::string label = k <= static_cast<int>(options_.ageLabels.size())
                                      ? options_.ageLabels[static_cast<std::size_t>(k - 1)]
                                      : options_.ageLabel + " " + std::to_string(k);
        Control age = Edit(ageName(k), label, agesParent, options_.ageMaxLength, options_.helpContext);
        age.text = options_.ageInitial;
        age.ageField = options_.pasteIntoAges;
        age.sameRow = options_.agesPerRow > 1 && (k - 1) % options_.agesPerRow != 0;
        if (k > 1) {
            age.enabled = false;
            age.colour = options_.disabledColour;
        }
        form_.add(std::move(age));
        form_.on(ageName(k) + "Change", [this] { form_.MarkResultsStale(); });
        form_.on(ageName(k) + "Exit", [this, k] { onAgeExit(k); });
    }
    form_.on(options_.countName + "Change", [this] { onCountChange(); });
    form_.on(options_.countName + "Exit", [this] { onCountExit(); });
}

// ageNames overrides by position; past its end the name is agePrefix followed by the number.
std::string LivesGroup::ageName(int k) const {
    if (k >= 1 && k <= static_cast<int>(options_.ageNames.size())) return options_.ageNames[static_cast<std::size_t>(k - 1)];
    return options_.agePrefix + std::to_string(k);
}

// Age 1 is never touched. Ages 2..n turn white and enabled, the rest take disabledColour. An n
// above options_.ages enables them all, and n ≤ 1 disables all but the first.
void LivesGroup::applyEnabling(int n) {
    for (int k = 2; k <= options_.ages; ++k) {
        Control& age = form_[ageName(k)];
        age.enabled = k <= n;
        age.colour = age.enabled ? colour::White : options_.disabledColour;
    }
}

// Caches the count in lives_ as it reads it.
int LivesGroup::readLives() {
    lives_ = StrToInt(form_[options_.countName].text);
    return lives_;
}

// Results are marked stale before any check, so a refused count still leaves them stale. With
// blankIsPending a blank count waits for input. applyEnabling runs with n even after the too-many
// message.
void LivesGroup::onCountChange() {
    form_.MarkResultsStale();
    if (options_.blankIsPending && IsBlank(form_[options_.countName].text)) return;
    const int n = readLives();  // an emptied field stops here with the conversion message
    if (n > options_.maxLives) {
        form_.error(tooManyOnChange());
        form_.setFocus(options_.countName);
    }
    applyEnabling(n);
}

// With impermissibleFrom 3, counts 0 and 3 are refused while 1 and 2 pass. Each failed check shows
// its own message and puts the focus back.
void LivesGroup::onCountExit() {
    if (options_.blankIsPending && IsBlank(form_[options_.countName].text)) return;
    const int n = readLives();
    if (options_.impermissibleFrom && (n <= 0 || n >= *options_.impermissibleFrom)) {
        form_.error("Impermissible response");
        form_.setFocus(options_.countName);
    }
    if (n > options_.maxLives) {
        form_.error(tooManyOnExit());
        form_.setFocus(options_.countName);
    }
}

int LivesGroup::readAge(int k) { return StrToInt(form_[ageName(k)].text); }

// Reads at most options_.ages fields, even when n is larger.
std::vector<int> LivesGroup::readAges(int n) {
    std::vector<int> ages;
    for (int k = 1; k <= n && k <= options_.ages; ++k) ages.push_back(readAge(k));
    return ages;
}

// Checks stop at the first failure: the count first, then each age in order, the maximum before
// the minimum. Unlike onAgeExit, the minimum is checked here even without a message; minAge 18
// then gives "Minimum Age = 18!".
std::optional<std::vector<int>> LivesGroup::readCheckedAges(int n) {
    const auto refuse = [this](const std::string& field, const std::string& text) {
        form_.refuse(field, text);
        return std::nullopt;
    };
    if (n <= 0) return refuse(options_.countName, "Impermissible response");
    if (n > options_.maxLives) return refuse(options_.countName, tooManyOnExit());
    std::vector<int> ages = readAges(n);
    for (int k = 1; k <= static_cast<int>(ages.size()); ++k) {
        const int age = ages[static_cast<std::size_t>(k - 1)];
        if (age > options_.maxAge) return refuse(ageName(k), options_.maxAgeMessage);
        if (age < options_.minAge)
            return refuse(ageName(k), options_.minAgeMessage.empty()
                                          ? "Minimum Age = " + std::to_string(options_.minAge) + "!"
                                          : options_.minAgeMessage);
    }
    return ages;
}

// The minimum is checked on exit only when minAgeMessage is set.
void LivesGroup::onAgeExit(int k) {
    if (options_.blankIsPending && IsBlank(form_[ageName(k)].text)) return;
    const int age = readAge(k);
    if (age > options_.maxAge) {
        form_.error(options_.maxAgeMessage);
        form_.setFocus(ageName(k));
    } else if (!options_.minAgeMessage.empty() && age < options_.minAge) {
        form_.error(options_.minAgeMessage);
        form_.setFocus(ageName(k));
    }
}

CaseField LivesGroup::countField() { return TextField(form_, options_.countName); }
CaseField LivesGroup::ageField(int k) { return TextField(form_, ageName(k)); }

// ---- term ----

TermField::TermField(CalculatorForm& form) : TermField(form, Options{}) {}
TermField::TermField(CalculatorForm& form, Options options) : form_(form), options_(std::move(options)) {}

// A disabled term is shown silver. The Exit check exists only when maxYears is set and skips a
// blank field: with maxYears 20, "25" shows "Maximum Term = 20!" and puts the focus back.
void TermField::add() {
    Control term = Edit(options_.name, options_.label, options_.parent, options_.maxLength, options_.helpContext);
    term.text = options_.initial;
    term.enabled = options_.enabled;
    if (!term.enabled) term.colour = colour::Silver;
    form_.add(std::move(term));
    form_.on(options_.name + "Change", [this] { form_.MarkResultsStale(); });
    if (!options_.maxYears) return;
    form_.on(options_.name + "Exit", [this] {
        const std::string& text = form_[options_.name].text;
        if (IsBlank(text)) return;
        if (StrToInt(text) > *options_.maxYears) {
            form_.error(options_.tooLongMessage.empty() ? "Maximum Term = " + std::to_string(*options_.maxYears) + "!"
                                                        : options_.tooLongMessage);
            form_.setFocus(options_.name);
        }
    });
}

// Only negative terms are refused; 0 is accepted.
std::optional<int> TermField::readChecked() {
    const int years = StrToInt(form_[options_.name].text);
    if (years < 0) {
        form_.refuse(options_.name, "Minimum Term = 0!");
        return std::nullopt;
    }
    return years;
}

CaseField TermField::caseField() { return WholeNumberField(form_, options_.name); }

// ---- results ----

ResultWriter& ResultWriter::fixed(std::string name, double v, int decimals) {
    // Writers only queue text; nothing reaches the window until commit.
    pending_.emplace_back(std::move(name), FormatFixed(Checked(v), decimals));
    return *this;
}

ResultWriter& ResultWriter::general(std::string name, double v) {
    pending_.emplace_back(std::move(name), FormatGeneral(Checked(v)));
    return *this;
}

// The negated comparison also rejects a value that compares false, such as NaN.
ResultWriter& ResultWriter::currency(std::string name, double v, int decimals) {
    // Money that would need an exponent ("$4E299") is no amount a return can hold.
    if (!(std::fabs(Checked(v)) < kMostResult)) throw RuntimeError(kResultTooLarge);
    pending_.emplace_back(std::move(name), FormatCurrency(Checked(v), decimals));
    return *this;
}

ResultWriter& ResultWriter::text(std::string name, std::string text) {
    pending_.emplace_back(std::move(name), std::move(text));
    return *this;
}

// Texts are set in queue order, and each may fire a Change handler. MarkResultsCurrent runs after
// all of them, so it overrides any stale marking those handlers made.
void ResultWriter::commit() {
    for (auto& [name, text] : pending_) form_.setText(name, text);
    pending_.clear();
    form_.MarkResultsCurrent();
}

}  // namespace arvale::form
