#pragma once
// Control groups many calculators share, each written once: the mortality table buttons, the
// payment frequency (radio buttons or a drop-down list), the payment timing pair, the number of
// lives with its age fields, and a writer that puts a calculation's results on screen only once
// every one of them is known to be a number.
//
// A group is a member of the calculator window. Its add() declares the controls at that point of
// the declaration order (which is the tab order) and wires their handlers. A calculator that
// needs more in one of those handlers registers its own afterwards and calls the group's method
// from it, e.g.
//
//   on("numberoflivesstringChange", [this] { lives.onCountChange(); viewbutton.enabled = false; });

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/mortality.h"
#include "shell/form/calculator.h"

namespace arvale::form {

// ---------------------------------------------------------------------------
// Mortality tables
// ---------------------------------------------------------------------------

struct TableButton {
    std::string name;     // "currentmortalitybutton"
    std::string caption;  // "Current Mortality Table"
    int code;             // MortalityTableCode
};

// The tables a window offers, in button order. A further table is one more row here.
const std::vector<TableButton>& MortalityTableButtons();

class MortalityGroup {
public:
    struct Options {
        std::string box = "mortalitybox";
        std::string caption = "Mortality Assumptions";
        std::string parent{};  // where the group box goes; empty = the window body
        int helpContext = 0;
        // Windows that spell a button differently ("Table90CMbutton"): code -> name.
        std::vector<std::pair<int, std::string>> names{};
        // Buttons after the tables for a column that is no valuation table (the life-expectancy
        // window's "Section 72 Return Multiples", code 4): checked, stored and reset like the others,
        // but table() has nothing for them, so such a window asks selectedTableCode() first.
        std::vector<TableButton> extraButtons{};
    };
    explicit MortalityGroup(CalculatorForm& form);
    MortalityGroup(CalculatorForm& form, Options options);

    // Declares the group box and its buttons; a click marks the results stale.
    void add();
    // Creation and Clear: the current table checked.
    void reset();
    // Code of this window's checked button (the current table's when, against the rules, none is
    // checked).
    int selectedTableCode() const;
    // The table of this window's checked button: what its calculation reads, whatever any other
    // window chose.
    const MortalityTable& table() const;
    // Checks the button of a code (a case file's value); false and no change for an unknown code.
    bool checkTableForCode(int code);
    // "Table 2010CM", ... : the table of the checked button as a report names it.
    std::string tableName() const;
    // The caption of the checked button ("Section 72 Return Multiples"; for the current table the
    // table it stands for, "Mortality Table 2010CM").
    std::string checkedCaption() const;
    std::string buttonName(int code) const;  // empty for an unknown code
    CaseField caseField();

private:
    std::vector<TableButton> buttons() const;  // the tables, then the extra buttons
    CalculatorForm& form_;
    Options options_;
};

// ---------------------------------------------------------------------------
// Payment frequency
// ---------------------------------------------------------------------------

// "Annual", "Semiannual", "Quarterly", "Monthly", "Weekly" for m = 1, 2, 4, 12, 52; empty otherwise.
std::string FrequencyWord(int m);
// m for a frequency word; 0 when the text is none of them.
int FrequencyFromWord(const std::string& word);
// Months in one payment period: 12, 6, 3, 1 (0 for weekly or an unknown m).
int MonthsPerPeriod(int m);

// annualbutton .. weeklybutton in a group box; the window keeps the m of the last button clicked
// or checked.
class FrequencyButtons {
public:
    struct Options {
        bool weekly = true;
        std::string monthlyCaption = "&Monthly";  // some windows use "M&onthly"
        std::string box = "frequencybox";
        std::string caption = "Payment Frequency";
        std::string parent{};
        int helpContext = 0;
    };
    explicit FrequencyButtons(CalculatorForm& form);
    FrequencyButtons(CalculatorForm& form, Options options);

    void add();
    void reset();                 // annual checked, m = 1
    int m() const { return m_; }  // kept m of the last clicked or checked button
    int checkedM() const;         // m of the checked button (0 when none)
    bool checkForM(int m);        // false and no change when no button has that m
    std::string word() const { return FrequencyWord(m_); }
    CaseField caseField();        // stored as m

private:
    CalculatorForm& form_;
    Options options_;
    int m_ = 1;
};

// The drop-down list `freqbox`: "Annual" .. "Monthly" (and "Weekly" in some windows).
class FrequencyList {
public:
    struct Options {
        bool weekly = true;
        std::string name = "freqbox";
        std::string label = "Payment Frequency";  // the list's label
        std::string box{};      // a group box around the list ("Payment Frequency"); empty = none
        std::string boxCaption{};
        std::string parent{};
        int helpContext = 0;
    };
    explicit FrequencyList(CalculatorForm& form);
    FrequencyList(CalculatorForm& form, Options options);

    void add();
    void reset();      // first item ("Annual")
    int m() const;     // from the selected text; a runtime fault when nothing is selected
    bool selectForM(int m);  // false and no change when the list has no item for m
    std::string word() const;
    CaseField caseField();  // stored as m

private:
    CalculatorForm& form_;
    Options options_;
};

// ---------------------------------------------------------------------------
// Payment timing
// ---------------------------------------------------------------------------

class TimingButtons {
public:
    enum class Names { EndPeriod, PayAt, Plain };  // endperiodbutton, payatendbutton, endbutton pairs
    struct Options {
        Names names = Names::PayAt;
        std::string endCaption = "End of Period";
        std::string beginningCaption = "Beginning of Period";
        bool beginningFirst = false;  // layout order of the two buttons
        std::string box = "timingbox";
        std::string caption = "Annuity Payable At:";
        std::string parent{};
        int helpContext = 0;
    };
    explicit TimingButtons(CalculatorForm& form);
    TimingButtons(CalculatorForm& form, Options options);

    void add();
    void reset();  // end of period
    bool atBeginning() const;
    void setAtBeginning(bool beginning);
    const std::string& endName() const { return end_; }
    const std::string& beginningName() const { return beginning_; }
    std::string word() const { return atBeginning() ? "Beginning of Period" : "End of Period"; }
    CaseField caseField(int beginningCode = 1, int endCode = 2);

private:
    CalculatorForm& form_;
    Options options_;
    std::string end_, beginning_;
};

// ---------------------------------------------------------------------------
// Number of lives and their ages
// ---------------------------------------------------------------------------

class LivesGroup {
public:
    struct Options {
        int ages = 10;     // age fields agestring1 .. agestringN
        int maxLives = 10;
        std::string countName = "numberoflivesstring";
        std::string countLabel = "Number of Lives";
        int countMaxLength = 2;
        std::string countInitial = "1";
        std::string agePrefix = "agestring";
        std::string ageLabel = "Age";  // "Age 1", "Age 2", ...
        // Windows whose age fields are named or labelled otherwise ("agestring", "agestring2";
        // "Age", "Second Age"): one entry per age field, in order; empty = prefix and number.
        std::vector<std::string> ageNames{};
        std::vector<std::string> ageLabels{};
        int ageMaxLength = 3;
        std::string ageInitial = "0";
        std::string parent{};      // the number-of-lives field
        std::string agesParent{};  // the age fields; empty = same as parent
        int agesPerRow = 1;        // age fields laid out side by side, this many a row
        int helpContext = 0;
        bool pasteIntoAges = true;  // double-click pastes the clipboard (nearest-age answer)
        // A count or age field the user has emptied (to retype it) is left alone until Calculate
        // reads it: a change only marks the results stale, leaving it checks nothing.
        bool blankIsPending = false;

        // Typing a count above maxLives; empty = "Maximum Number of Lives = <maxLives>".
        std::string tooManyOnChange{};
        // Leaving with a count above maxLives; empty = the same text as on typing.
        std::string tooManyOnExit{};
        // Leaving with n <= 0 or n >= this shows "Impermissible response"; nullopt = no such check.
        std::optional<int> impermissibleFrom = 100;

        int maxAge = 109;  // an age above it: "Maximum Age = 109!"
        std::string maxAgeMessage = "Maximum Age = 109!";
        int minAge = 0;    // an age below it: minAgeMessage (when not empty)
        std::string minAgeMessage{};
        std::uint32_t disabledColour = colour::Silver;
    };
    explicit LivesGroup(CalculatorForm& form);
    LivesGroup(CalculatorForm& form, Options options);

    // Declares the count and the age fields (only the first enabled) and wires Change and Exit.
    void add();

    // The shared handlers, public so a calculator can call them from its own.
    void onCountChange();   // stale; read n; too many -> message; enable ages 2..n
    void onCountExit();     // "Impermissible response" / too many, focus back
    void onAgeExit(int k);  // "Maximum Age = 109!", focus back

    // Ages 2..n enabled and white, the rest disabled in the disabled colour (text kept).
    void applyEnabling(int n);

    int lives() const { return lives_; }  // the count last read
    int readLives();                      // reads the field now (conversion fault when not a number)
    int readAge(int k);                   // 1-based
    std::vector<int> readAges(int n);     // ages 1..n
    // Calculate's check of n lives (n as read from the count): the ages 1..n read, then refused as
    // leaving the fields refuses them, with the message and the focus on the field: "Impermissible
    // response" for n <= 0, too many lives, an age above maxAge, and also an age below minAge (the
    // minAgeMessage, else "Minimum Age = <minAge>!"), which no calculation can value. nullopt once
    // refused.
    std::optional<std::vector<int>> readCheckedAges(int n);
    std::string countName() const { return options_.countName; }
    std::string ageName(int k) const;
    int ageCount() const { return options_.ages; }
    CaseField countField();
    CaseField ageField(int k);

private:
    std::string tooManyOnChange() const;
    std::string tooManyOnExit() const;
    CalculatorForm& form_;
    Options options_;
    int lives_ = 1;
};

// ---------------------------------------------------------------------------
// Term of years
// ---------------------------------------------------------------------------

// The term field: a whole number of years, "Length of Term" unless the window says otherwise. A
// change marks the results stale; leaving it above the longest term the window allows says so and
// keeps the focus (an emptied field is left alone until Calculate reads it).
class TermField {
public:
    struct Options {
        std::string name = "termstring";
        std::string label = "Length of Term";
        std::string parent{};
        int maxLength = 2;
        std::string initial{};
        int helpContext = 22;
        std::optional<int> maxYears{};  // checked on leaving the field
        std::string tooLongMessage{};   // empty = "Maximum Term = <maxYears>!"
        bool enabled = true;
    };
    explicit TermField(CalculatorForm& form);
    TermField(CalculatorForm& form, Options options);

    void add();
    const std::string& name() const { return options_.name; }
    // Calculate's reading: the runtime's conversion message for text that is not a whole number,
    // and a negative term refused with "Minimum Term = 0!" (message and focus): a term runs forward
    // from the transfer. nullopt once refused.
    std::optional<int> readChecked();
    CaseField caseField();  // a whole number; empty saves 0

private:
    CalculatorForm& form_;
    Options options_;
};

// ---------------------------------------------------------------------------
// Results
// ---------------------------------------------------------------------------

// Collects a calculation's results and shows them only when all are in: every value is checked
// to be a number first (a NaN or infinity is the runtime's floating-point fault), so a calculation
// that fails half-way leaves the previous results and state on screen.
//
//   ResultWriter out(*this);
//   out.fixed("lifeestateanswerstring", estate, 5).fixed("annuityanswerstring", annuity, 4);
//   out.commit();  // writes all, then MarkResultsCurrent()
class ResultWriter {
public:
    explicit ResultWriter(CalculatorForm& form) : form_(form) {}
    ResultWriter& fixed(std::string name, double v, int decimals);
    ResultWriter& general(std::string name, double v);
    ResultWriter& currency(std::string name, double v, int decimals = 2);
    ResultWriter& text(std::string name, std::string text);
    // Writes every collected text and marks the results current.
    void commit();

private:
    CalculatorForm& form_;
    std::vector<std::pair<std::string, std::string>> pending_;
};

}  // namespace arvale::form
