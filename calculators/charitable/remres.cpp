/*
 * Values a charitable remainder in a personal residence, split into a depreciable part and land.
 * DepreciableRemainderFactor sums, year by year over the useful life, the discounted straight-line
 * share of the building still standing. Each year's share is weighted by that year's rise in the
 * product, over the lives, of one minus the table ratio. The land uses the ordinary remainder
 * factor, and ResidenceRemainder multiplies each factor by its value and adds the two deductions.
 * Tform3 reads the rate, up to two lives, the useful life and the two values, refuses bad input,
 * writes five results and remembers the number of lives for the report.
 */
#include "calculators/charitable/remres.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

double DepreciableRemainderFactor(const MortalityTable& table, std::span<const int> ages, double i, int usefulLife) {
    const long double L = usefulLife;
    // v(n) gives powers of 1/(1+i), and each year's term is v^(t+1) times 1 + i/2; for example, i
    // = 0.06 gives 1.03 v^(t+1).
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    const long double halfYear = 1.0L + static_cast<long double>(i) / 2.0L;
    // The entry values are taken once per life and passed to every ratio call below.
    const std::vector<long double> entry = table.entryLx(ages);
    // Past age 109 no life is left to die: those years add nothing.
    const int years = std::min(usefulLife, kMortalityAges + 1);
    double sum = 0.0;
    // Counts years from 0, so a useful life of 10 runs t = 0 to 9 unless the cap above is smaller.
    for (int t = 0; t < years; ++t) {
        // Both products start at 1 and take one factor per life, so with two lives each is the
        // product of two factors.
        long double deadByNext = 1.0L, deadByNow = 1.0L;
        for (std::size_t j = 0; j < ages.size(); ++j) {
            deadByNext *= 1.0L - table.ratio(ages[j] + t + 1, entry[j]);
            deadByNow *= 1.0L - table.ratio(ages[j] + t, entry[j]);
        }
        // The straight-line share still standing at the middle of year t: with L = 10 it is 1 -
        // 0.05 - 0 = 0.95 for t = 0 and 0.05 for t = 9. It needs L above 0, which calcbuttonClick
        // enforces.
        const long double standing = 1.0L - Divide(1.0L, 2.0L * L) - t / L;
        const double term = static_cast<double>(halfYear * v(t + 1) * (deadByNext - deadByNow) * standing);
        // Each addition is done in long double and narrowed back, so the sum is held as a double
        // between years.
        sum = static_cast<double>(static_cast<long double>(sum) + term);
    }
    return Round(sum, 5);
}

ResidenceResults ResidenceRemainder(const MortalityTable& table, std::span<const int> ages, double i, int usefulLife,
                                    double depreciable, double nonDepreciable) {
    ResidenceResults r;
    r.depreciableFactor = DepreciableRemainderFactor(table, ages, i, usefulLife);
    // The land factor is the ordinary remainder factor for the same lives and rate, to five
    // decimals.
    r.landFactor = Round(RemainderFactor(table, ages, i), 5);
    const long double dep = static_cast<long double>(r.depreciableFactor) * depreciable;
    const long double land = static_cast<long double>(r.landFactor) * nonDepreciable;
    r.depreciableDeduction = Checked(static_cast<double>(dep));
    r.landDeduction = Checked(static_cast<double>(land));
    // The total adds the two long double products, not the checked doubles; for example, 0.40000
    // on 200,000 and 0.50000 on 50,000 give 80,000 + 25,000 = 105,000.
    r.deduction = Checked(static_cast<double>(land + dep));
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kRate = "interestrate";
constexpr const char* kUsefulLife = "depreciablelifestring";
constexpr const char* kDepreciable = "depreciabledollarstring";
constexpr const char* kNonDepreciable = "nondepreciabledollarstring";
constexpr const char* kUsefulLifeMessage = "Must be greater than zero!";

// At most two lives with a one-character count; the ages use the fixed names agestring and
// agestring2.
form::LivesGroup::Options LivesOptions() {
    form::LivesGroup::Options o;
    o.ages = 2;
    o.maxLives = 2;
    o.countMaxLength = 1;
    o.ageNames = {"agestring", "agestring2"};
    o.ageLabels = {"Age", "Second Age"};
    o.parent = "assumptionsbox";
    o.helpContext = 20;
    o.tooManyOnChange = "Maximum Number of Lives = 2";
    o.impermissibleFrom = std::nullopt;  // the count is one character: only a count above 2 is told
    o.blankIsPending = true;
    return o;
}

}  // namespace

Tform3::Tform3()
    : CalculatorForm("Tform3", "Remainder in Personal Residence to Charity    ", 77),
      rates_(*this),
      lives_(*this, LivesOptions()),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    // Two headings, one over the other.
    addFrame("REMAINDER IN PERSONAL RESIDENCE TO CHARITY \nPER IRS REG. SECTION 170A-12");

    add(form::Group("assumptionsbox", "Assumptions"));
    // cutTo8 and the BEST* suffix are passed to RateGroup; after the rate the focus goes to the
    // number of lives.
    rates_.add({
        .variant = form::RateVariant::ThreeMonth,
        .highestIsBest = false,  // the deduction falls as the rate rises
        .cutTo8 = true,
        .suffixAfterOk = " BEST*",
        .parent = "assumptionsbox",
        .firstInputAfterRate = lives_.countName(),
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    lives_.add();
    add(form::Edit(kUsefulLife, "Years of Life of Depreciable Property", "assumptionsbox", 2));
    add(form::MoneyEdit(kDepreciable, "Value of Depreciable Property \nLess Salvage Value", "assumptionsbox"));
    add(form::MoneyEdit(kNonDepreciable, "Value of Land + Salvage Value", "assumptionsbox"));
    mortality_.add();

    addResults({{"depreciableanswerstring", "Remainder in \nDepreciable Portion"},
                {"nondepreciableanswerstring", "Remainder in \nNon-Depreciable Portion"},
                {"depporstring", "Deduction for\nDepreciable Portion"},
                {"nondepporstring", "Deduction for\nNon-Depreciable Portion"},
                {"deductionindollarstring", "Charitable Deduction "}},
               {.clear = "clearbutton"});

    // The qvd case holds, in push order: rate text, number of lives, both ages, useful life, the
    // two values and the table.
    caseFile = {
        .extension = "qvd",
        .filter = "Residence Remainder|*.qvd",
        .code = 14,
        .width = form::CaseWidth::DoubleOrOlderReal48,
        .wrongCodeMessage = "Wrong input for this factor",
    };
    caseFile.fields.push_back(form::TextField(*this, kRate));
    caseFile.fields.push_back(lives_.countField());
    // A second age or a useful life left empty is saved as 0, as the calculation did not use it.
    caseFile.fields.push_back(form::WholeNumberField(*this, lives_.ageName(1)));
    caseFile.fields.push_back(form::WholeNumberField(*this, lives_.ageName(2)));
    caseFile.fields.push_back(form::WholeNumberField(*this, kUsefulLife));
    caseFile.fields.push_back(form::MoneyField(*this, kDepreciable));
    caseFile.fields.push_back(form::MoneyField(*this, kNonDepreciable));
    caseFile.fields.push_back(mortality_.caseField());
    reportTemplate = "remres";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearbuttonClick(); });
    for (const char* name : {kUsefulLife, kDepreciable, kNonDepreciable})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    on(std::string(kUsefulLife) + "Exit", [this] {
        const std::string& text = (*this)[kUsefulLife].text;
        if (form::IsBlank(text)) return;  // left alone until Calculate reads it
        // Uses the same message as Calculate's refusal, so leaving the field and calculating
        // report a useful life of 0 or less alike.
        if (StrToInt(text) <= 0) {
            error(kUsefulLifeMessage);
            setFocus(kUsefulLife);
        }
    });
}

void Tform3::FormCreate() {
    rates_.create();
    mortality_.reset();
}

// Reads the pending rate choice, table, rate, lives and ages, useful life and the two values in
// that order, stopping at the first refusal before any result is written.
void Tform3::calcbuttonClick() {
    if (!rates_.applyPendingChoice()) return;
    const MortalityTable& table = mortality_.table();
    const double rate = rates_.rate();
    const int n = lives_.readLives();
    const std::optional<std::vector<int>> ages = lives_.readCheckedAges(n);
    if (!ages) return;
    const int usefulLife = StrToInt((*this)[kUsefulLife].text);
    if (usefulLife <= 0) return (void)refuse(kUsefulLife, kUsefulLifeMessage);
    const double depreciable = amount(kDepreciable), nonDepreciable = amount(kNonDepreciable);
    if (depreciable < 0) return (void)refuse(kDepreciable, "Enter a value of zero or more.");
    if (nonDepreciable < 0) return (void)refuse(kNonDepreciable, "Enter a value of zero or more.");

    // The percent rate becomes a fraction here; for example, 6 becomes 0.06.
    const ResidenceResults r = ResidenceRemainder(table, *ages, rate / 100, usefulLife, depreciable, nonDepreciable);
    form::ResultWriter(*this)
        .fixed("depreciableanswerstring", r.depreciableFactor, 5)
        .fixed("nondepreciableanswerstring", r.landFactor, 5)
        .currency("depporstring", r.depreciableDeduction)
        .currency("nondepporstring", r.landDeduction)
        .currency("deductionindollarstring", r.deduction)
        .commit();
    // Remembered for the report, so that it lists a second age only when two lives were valued.
    calculatedLives_ = n;
    setFocus(firstInput);
}

// Clear blanks the rate, the ages and the useful life, but puts the count back to 1.
void Tform3::clearbuttonClick() {
    setText(kRate, "");
    rates_.hideMonthLabel();
    setText(lives_.countName(), "1");
    for (int k = 1; k <= lives_.ageCount(); ++k) setText(lives_.ageName(k), "");
    setText(kUsefulLife, "");
    // The amounts go with their texts: a Calculate after Clear cannot use a value no longer shown.
    for (const char* name : {kDepreciable, kNonDepreciable}) {
        clearAmount(name);
        setText(name, "");
    }
    mortality_.reset();
    MarkResultsStale();
    setFocus(firstInput);
}

void Tform3::reportValues(form::ReportValues& v) {
    v.fields({{"interest", kRate},
              {"number", lives_.countName()},
              {"age1", lives_.ageName(1)},
              {"years", kUsefulLife},
              {"valuedep", kDepreciable},
              {"valuenp", kNonDepreciable},
              {"depfactor", "depreciableanswerstring"},
              {"nondepfactor", "nondepreciableanswerstring"},
              {"depdeduction", "depporstring"},
              {"nondepdeduction", "nondepporstring"},
              {"deduction", "deductionindollarstring"}});
    // age2 is the field's current text, shown only when the last calculation used two lives.
    v.set("ages", calculatedLives_ == 1 ? "Age" : "Ages")
        .set("age2", calculatedLives_ >= 2 ? (*this)[lives_.ageName(2)].text : "")
        .set("mortalitytable", mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(Tform3, "RemainderinResidencetoCharity1");

}  // namespace arvale::calculators
