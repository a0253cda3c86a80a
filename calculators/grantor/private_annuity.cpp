/*
 * Works out a private annuity sold for property. It finds the annuity factor, the level or
 * graduated payment that the property's value buys, and the Section 72 expected return multiple.
 * It then splits each payment into ordinary income, capital gain and tax-free return, year by
 * year. PrivateAnnuity is a pure calculation over a PrivateAnnuityInput. The Tprtann form gathers
 * the inputs, refuses out-of-range ages, deferrals and values, runs the calculation, and fills the
 * results page and the tax grid. Changing tabs recalculates, and the print buttons calculate
 * before previewing.
 */
#include "calculators/grantor/private_annuity.h"

#include <algorithm>
#include <cmath>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// The Section 72 column as this calculation reads it: ages 5..116, 0 elsewhere.
long double T(int age) { return Section72Lx(age); }

// The adjustment of the return multiple for the payment frequency and timing.
double MultipleAdjustment(int m, bool atBeginning) {
    // Example: annual payments take 0.5 off the multiple when paid at period end and add 0.5 when
    // paid at the beginning. Monthly payments, or any other count, change nothing.
    const double end = m == 1 ? -0.5 : m == 2 ? -0.2 : m == 4 ? -0.1 : 0.0;
    return atBeginning ? -end : end;
}

}  // namespace

// Three separate strands feed the result: the expected return multiple from the Section 72 column
// T, the annuity factor from the chosen mortality table, and the payment timing. The tax split
// then combines the multiple with the payment.
PrivateAnnuityResults PrivateAnnuity(const PrivateAnnuityInput& in) {
    const MortalityTable& table = *in.table;
    const int x = in.age, n = in.deferral, s = x + n;
    const long double i = in.i, g = in.graduated ? in.increase : 0.0;
    const Powers v(Divide(1.0L, 1.0L + i));
    PrivateAnnuityResults r;

    // The expected return multiple at the age payments start; each year's term weighted by the
    // growth of a graduated annuity.
    long double sum = 0, weight = 1;
    // Each year counts the survivors at its end plus 11/24 of those who die in it, relative to
    // T(s). Example: T(a) = 1,000, T(a + 1) = 900 and T(s) = 1,000 add 0.9 + 11/24 × 0.1 ≈ 0.9458.
    // The caller keeps s within 5..109.
    for (int a = s; a <= 114; ++a, weight *= 1.0L + g)
        sum += weight * (T(a + 1) + 11.0L / 24.0L * (T(a) - T(a + 1))) / T(s);
    r.multiple = Round(sum, 1);
    // The schedule's length: the expected years at the age entered.
    long double expected = 0;
    for (int a = x; a <= 114; ++a) expected += T(a + 1) / T(x);
    // The expected years are rounded to one decimal, then truncated. Example: 12.46 rounds to 12.5
    // and gives 12 full years; 12.96 rounds to 13.0 and gives 13.
    const int fullYears = static_cast<int>(Round(expected, 1));
    r.multipleAdjustment = MultipleAdjustment(in.m, in.atBeginning);
    // Example: a multiple of 20.3, paid annually at period end, becomes 19.8.
    r.adjustedMultiple = Checked(static_cast<double>(static_cast<long double>(r.multiple) + r.multipleAdjustment));
    r.adjustment = EndOfPeriodAdjustment(in.i, in.m);

    // A single-life annuity factor taken from the remainder factor, (1 − R) / i. Example: R = 0.4
    // at i = 0.05 gives 12.0.
    const auto annuity = [&](int age) {
        const int one[] = {age};
        return Divide(1.0L - RemainderFactor(table, one, in.i), i);
    };
    // D applies the n-year discount v(n) and keeps only the chance, by the chosen table, of living
    // from age x to age s. It is not used when n = 0.
    const long double deferredValue = v(n) * Divide(table.lx(s), table.lx(x));  // D
    long double factor;
    if (!in.graduated) {
        factor = n == 0 ? annuity(x) : annuity(s) * deferredValue;
    } else {
        // A graduated annuity is built as layered life annuities: the level annuity from s, plus
        // an increment for each later year j that starts at age s + j, discounted by v(j) and
        // weighted by survival from s. The coefficients run 1, g, g(1 + g), g(1 + g)^2, …, so by
        // year j they sum to (1 + g)^j. Example: with g = 0.1, 1 + 0.1 + 0.11 = 1.21 = 1.1^2. The
        // layers stop at age 109.
        long double growth = 0, c = 1;
        for (int j = 0; j <= 109 - s; ++j) {
            growth += c * annuity(s + j) * v(j) * Divide(table.lx(s + j), table.lx(s));
            c = j == 0 ? g : c * (1.0L + g);
        }
        factor = n == 0 ? growth : growth * deferredValue;
    }
    r.factor = Round(factor, 4);
    // Rounded to 4 places, except for an immediate graduated annuity, whose adjusted factor keeps
    // full precision.
    r.adjustedFactor = in.graduated && n == 0
                           ? static_cast<double>(static_cast<long double>(r.factor) * r.adjustment)
                           : Round(static_cast<long double>(r.factor) * r.adjustment, 4);
    // Payment at the beginning of each period adds one period's worth, 1/m. Example: with monthly
    // payments, 12.0 becomes 12.0833.
    const double paymentFactor =
        Round(static_cast<long double>(r.adjustedFactor) + (in.atBeginning ? 1.0L / in.m : 0.0L), 4);

    // A factor that rounds to zero leaves no payment to divide by. Only noPayment and the values
    // computed before this point are set, and the form then refuses the input.
    if (paymentFactor == 0) {
        r.noPayment = true;
        return r;
    }

    // The payment and its split under Section 72.
    const long double value = in.value;
    // Example: a value of 100,000 over a payment factor of 10.0 gives 10,000. The unrounded p
    // feeds the tax split below; payment holds its rounded value.
    const long double p = Divide(value, paymentFactor);
    r.payment = Round(p, 2);
    // The expected return uses the rounded payment, and the exclusion ratio is capped at 1.
    // Example: 19.8 × 10,000 = 198,000, and 100,000 / 198,000 ≈ 0.50505.
    const long double expectedReturn = static_cast<long double>(r.adjustedMultiple) * r.payment;
    r.exclusionRatio = static_cast<double>(std::min(1.0L, Divide(value, expectedReturn)));
    // Under the proposed rules the basis is taken as the full value, so no gain is spread over the
    // payments; the gain on issuance below carries it instead. Otherwise a negative basis counts
    // as 0.
    const long double workingBasis = in.proposedRules ? value : std::max(0.0L, static_cast<long double>(in.basis));
    const double excludable = Round(p * r.exclusionRatio, 2);
    long double gain = 0;
    // The gain is spread over the multiple and never exceeds one payment. Example: a basis of
    // 40,000 and a value of 100,000 over 19.8 give 3,030.30. A graduated annuity divides by
    // expectedReturn / p, which differs from the multiple only by the rounding of the payment.
    if (value > workingBasis) {
        gain = in.graduated ? Divide(value - workingBasis, Divide(expectedReturn, p))
                            : Divide(value - workingBasis, r.adjustedMultiple);
        gain = std::min(gain, p);
    }
    r.capitalGain = Round(gain, 2);
    // Continuing the example: an excludable amount of about 5,050.51, less 3,030.30, leaves
    // 2,020.21 tax-free, and 10,000 − 2,020.21 − 3,030.30 = 4,949.49 is ordinary. When the gain
    // takes the whole payment, nothing is tax-free.
    r.taxFree = r.capitalGain == r.payment ? 0.0 : Checked(static_cast<double>(excludable - static_cast<long double>(r.capitalGain)));
    r.ordinary = Checked(static_cast<double>(static_cast<long double>(r.payment) - r.taxFree - r.capitalGain));
    // Left empty otherwise, which the form shows as Not Applicable. A basis above the value gives
    // 0.
    if (in.proposedRules) r.gainOnIssuance = std::max(0.0, static_cast<double>(value - static_cast<long double>(in.basis)));

    // Year by year: the payment grows with a graduated annuity, each part with it.
    long double q = p, ordinary = r.ordinary, capital = r.capitalGain, taxFree = r.taxFree, received = 0;
    // One row per full expected year at the entered age; rows up to the deferral are marked
    // unpaid. Each part grows with the payment. For a graduated annuity, the split is worked out
    // afresh from the payment of the last deferred year, with no capital gain under the proposed
    // rules.
    for (int k = 1; k <= fullYears; ++k) {
        received += q;
        PrivateAnnuityYear year{k, k > n, static_cast<double>(q), static_cast<double>(ordinary),
                                static_cast<double>(capital), static_cast<double>(taxFree)};
        r.years.push_back(year);
        ordinary *= 1.0L + g;
        capital *= 1.0L + g;
        taxFree *= 1.0L + g;
        if (in.graduated && k == n) {
            capital = in.proposedRules ? 0.0L : Round(Divide(value - in.basis, Divide(expectedReturn, q)), 2);
            taxFree = q * r.exclusionRatio - capital;
            ordinary = q - taxFree - capital;
        }
        // The payment itself grows only once payments have begun.
        if (k > n) q *= 1.0L + g;
    }
    r.finalYear = fullYears + 1;
    // What is left of the expected return comes in a last, partial year.
    if (!in.graduated && expectedReturn > received) {
        const long double f = r.adjustedMultiple - std::trunc(r.adjustedMultiple);
        r.years.push_back({r.finalYear, true, static_cast<double>(q), static_cast<double>(q - f * capital - f * taxFree),
                           static_cast<double>(f * capital), static_cast<double>(f * taxFree)});
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Control names. Literal event names such as "agestring1Exit", "deferralCheckBoxClick",
// "graduatedcheckboxClick", "Proposed_reg_boxClick" and "TabbedNotebook1Change" repeat these names
// and must change with them.
constexpr const char* kPages = "TabbedNotebook1";
constexpr const char* kAge = "agestring1";
constexpr const char* kValue = "trustcontributiontext";
constexpr const char* kBasis = "basisstring";
constexpr const char* kDeferral = "deferralCheckBox";
constexpr const char* kYears = "yearsdeferred";
constexpr const char* kGraduated = "graduatedcheckbox";
constexpr const char* kPercent = "Annuityincreasepercent";
constexpr const char* kProposed = "Proposed_reg_box";
constexpr const char* kGrid = "taxgrid";
constexpr const char* kTaxLabel = "taxlabel";
// The results a change greys; the others keep their colour.
constexpr const char* kGreyed[] = {"annuityanswerstring", "adjustedreturnmultiplestring", "annualannuitytext",
                                   "ordinarytext", "capitaltext", "nontaxabletext"};

// A red warning line on the assumptions page.
form::Control RedLine(const char* name, const char* text) {
    form::Control c = form::Label(name, text, "assumptionspage");
    c.fontColour = form::colour::Red;
    return c;
}

// An edit for a numeric input that starts at "0".
form::Control Number(const char* name, const char* label, const char* parent, int help) {
    form::Control c = form::Edit(name, label, parent, 0, help);
    c.text = std::string(1, '0');
    return c;
}

}  // namespace

// Builds the three pages, the input groups, the result rows, the tax grid, the case-file layout
// and the handlers. Years deferred and the percent increase start disabled, and the proposed rules
// start applied.
Tprtann::Tprtann()
    : CalculatorForm("Tprtann", "Private Annuity ", 109),
      rates_(*this),
      frequency_(*this, {.weekly = false, .parent = "assumptionspage", .helpContext = 30}),
      timing_(*this, {.names = form::TimingButtons::Names::Plain,
                      .beginningFirst = true,
                      .caption = "Annuity Payable At",
                      .parent = "assumptionspage",
                      .helpContext = 42}),
      mortality_(*this, {.parent = "assumptionspage", .helpContext = 25}) {
    addFrame("PRIVATE ANNUITY");
    add(form::Pages(kPages));
    add(form::Page("assumptionspage", "&Assumptions", kPages));
    add(form::Page("resultspage", "&Results", kPages));
    add(form::Page("taxpage", "&Tax Analysis", kPages));

    rates_.add({.parent = "assumptionspage",
                .firstInputAfterRate = kAge,
                .checkTable = [this](int code) { mortality_.checkTableForCode(code); }});
    form::Control age = Number(kAge, "Age", "assumptionspage", 20);
    age.maxLength = 3;
    age.ageField = true;
    add(std::move(age));
    form::Control value = form::MoneyEdit(kValue, "Value of Property", "assumptionspage");
    value.helpContext = 136;
    add(std::move(value));
    form::Control basis = form::MoneyEdit(kBasis, "Cost Basis", "assumptionspage");
    basis.helpContext = 140;
    add(std::move(basis));
    frequency_.add();
    timing_.add();
    mortality_.add();

    add(form::Group("deferralbox", "", "assumptionspage"));
    add(form::Check(kDeferral, "Check if Annuity Deferred", "deferralbox", 150));
    form::Control years = Number(kYears, "Years deferred*", "deferralbox", 150);
    years.enabled = false;
    add(std::move(years));
    form::Control footnote = form::Label("deferralhelplabel", "* See help screen for this field (F1)", "deferralbox");
    footnote.enabled = false;
    add(std::move(footnote));
    add(form::Group("graduatedbox", "", "assumptionspage"));
    add(form::Check(kGraduated, "Check if Annuity Graduated", "graduatedbox", 150));
    form::Control percent = Number(kPercent, "Percent Annuity Increased", "graduatedbox", 162);
    percent.enabled = false;
    add(std::move(percent));
    form::Control percentSign = form::Label("percentannuitylabel", "%", "graduatedbox");
    percentSign.sameRow = true;
    add(std::move(percentSign));

    form::Control proposed = form::Check(kProposed, "Apply Proposed Amendments to Reg.", "assumptionspage", 174);
    proposed.checked = true;
    add(std::move(proposed));
    add(form::Label("proposedlabel1", "Sections 1-72-6 and 1.1001-1", "assumptionspage"));
    add(form::Label("proposedlabel2", "(See help screen for this page)", "assumptionspage"));
    add(RedLine("cautionlabel1", " CAUTION:  PROPOSED TREASURY REGULATIONS ISSUED ON OCTOBER 18, "));
    add(RedLine("cautionlabel2", "2006 WOULD RADICALLY CHANGE THE INCOME TAX TREATMENT OF PRIVATE "));
    add(RedLine("cautionlabel3", "ANNUITIES ISSUED FOR PROPERTY !   SEE HELP SCREEN FOR THIS PAGE."));

    addResultsBox({.parent = "resultspage", .besideAssumptions = false});
    for (const form::ResultField& f : std::vector<form::ResultField>{
             {"annuityanswerstring", "Annuity Factor"},
             {"annuityadjstring", "Annuity adjustment"},
             {"adjustedannuitystring", "Adjusted annuity"},
             {"returnmultiplestring", "Expected Return Multiple"},
             {"adjustmentstring", "Return Multiple Adjustment"},
             {"adjustedreturnmultiplestring", "Adjusted Return Multiple"},
             {"exclusion_ratio_string", "Exclusion Ratio", 0, "%"},
             {"annualannuitytext", "Annual Annuity"},
             {"ordinarytext", "Ordinary Income Portion"},
             {"capitaltext", "Capital Gain Portion*"},
             {"nontaxabletext", "Nontaxable Portion*"},
             {"GainOnIssuanceText", "Capital Gain Recognized\non Issuance of Annuity\n(Proposed Regs. Applied)"}})
        addResult(f);
    add(form::Label("explanation", "", "resultsbox"));
    addCalculateRow({.clear = "clearbutton"});
    (*this)[calcButton].visible = false;  // the tabs calculate

    form::Control grid = form::Grid(kGrid, "taxpage");
    // One fixed heading row over five columns: year, payment, ordinary income, capital gain and
    // tax free.
    grid.fixedRows = 1;
    grid.fontColour = form::colour::Navy;
    grid.colWidths = {75, 200, 200, 200, 200};
    add(std::move(grid));
    form::Control taxLabel = form::Label(kTaxLabel, "", "taxpage");
    taxLabel.visible = false;
    add(std::move(taxLabel));

    caseFile = {.extension = "qvb",
                .filter = "Private Annuity|*.qvb",
                .code = 1438,
                .width = form::CaseWidth::Real48,
                .olderCode = 1,  // the older layout: the first ten values, the first of them 1
                .olderCodeCount = 10,
                .wrongCodeMessage = "Wrong input for private annuity"};
    caseFile.fields = {form::FixedField(*this, "interestrate", 1),
                       {[] { return 1.0; }, [](double) {}},  // the number of lives: always one
                       frequency_.caseField(),
                       form::TextField(*this, kAge),
                       form::UnusedCaseValue(),  // a second age, never used
                       form::MoneyField(*this, kValue),
                       form::MoneyField(*this, kBasis),
                       timing_.caseField(1, 2),
                       mortality_.caseField(),
                       form::CheckField(*this, kDeferral),
                       form::CheckField(*this, kGraduated),
                       form::TextField(*this, kYears),
                       form::TextField(*this, kPercent),
                       form::CheckField(*this, kProposed)};
    reportTemplate = "privateannuity";
    // The report reads the tax grid as its user data set.
    reportDataSets["frxUserDataSet1"] = kGrid;

    // The grid keeps only its heading row until a schedule is written.
    on("FormCreate", [this] {
        rates_.create();
        frequency_.reset();
        mortality_.reset();
        (*this)[kGrid].setGridSize(5, 1);
    });
    on("FormActivate", [this] { rates_.activate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] {
        setText("interestrate", "");
        setText(kAge, "0");
        clearAmount(kValue);
        clearAmount(kBasis);
        frequency_.reset();
        timing_.reset();
        mortality_.reset();
        setChecked(kDeferral, false);
        setChecked(kGraduated, false);
        setText(kYears, "0");
        setText(kPercent, "0");
        setFocus(firstInput);
    });
    // Changing tabs hides the footnote and recalculates, so moving to the results or tax page uses
    // the current inputs.
    on("TabbedNotebook1Change", [this] {
        (*this)[kTaxLabel].visible = false;
        fire(calcButton + "Click");
    });
    for (const char* name : {kAge, kValue, kBasis, kYears, kPercent})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    // A blank age is let through. Otherwise the age must lie within 5..109, the same range
    // Calculate enforces.
    on("agestring1Exit", [this] {
        if (form::IsBlank((*this)[kAge].text)) return;
        const int entered = StrToInt((*this)[kAge].text);
        if (entered > 109) error("Maximum Age = 109!");
        else if (entered < 5) error("Minimum Age = 5!");
        else return;
        setFocus(kAge);
    });
    on("deferralCheckBoxClick", [this] { deferralCheckBoxClick(); });
    on("graduatedcheckboxClick", [this] { graduatedcheckboxClick(); });
    // The older tables are those of transfers before the proposed rules were issued.
    for (int code : {kTable90CM, kTable80CNSMT})
        on(mortality_.buttonName(code) + "Click", [this] {
            MarkResultsStale();
            setChecked(kProposed, false);
        });
    on("Proposed_reg_boxClick", [this] { MarkResultsStale(); });
    // Both print buttons calculate first, so the preview is built from a fresh calculation.
    on("BitBtn3Click", [this] { calculateAndPreview(); });
    on("Print1Click", [this] { calculateAndPreview(); });
}

// Records every control's colour, runs the base version, then puts back the recorded colour of
// each result not named in kGreyed. Colours are paired by position, which relies on controls()
// keeping its order across the base call.
void Tprtann::MarkResultsStale() {
    std::vector<std::uint32_t> colours;
    for (const auto& c : controls()) colours.push_back(c->colour);
    CalculatorForm::MarkResultsStale();
    // Only the factor, the adjusted multiple and the money results grey; the rest keep theirs.
    std::size_t k = 0;
    for (const auto& c : controls()) {
        const bool greyed = std::find_if(std::begin(kGreyed), std::end(kGreyed),
                                         [&](const char* name) { return c->name == name; }) != std::end(kGreyed);
        if (c->result && !greyed) c->colour = colours[k];
        ++k;
    }
    // The tax footnote stays hidden until the next schedule is written.
    if (form::Control* label = find(kTaxLabel)) label->visible = false;
}

// Also replayed after a case file opens, so the enabled fields and the timing match the loaded
// check.
void Tprtann::deferralCheckBoxClick() {
    MarkResultsStale();
    const bool on = (*this)[kDeferral].checked;
    (*this)[kYears].enabled = on;
    (*this)["deferralhelplabel"].enabled = on;
    // A deferred annuity is paid at the end of each period.
    if (on) timing_.setAtBeginning(false);
    (*this)[timing_.endName()].enabled = !on;
    (*this)[timing_.beginningName()].enabled = !on;
    if (on) setFocus(kYears);
}

void Tprtann::graduatedcheckboxClick() {
    MarkResultsStale();
    const bool on = (*this)[kGraduated].checked;
    (*this)[kPercent].enabled = on;
    (*this)["percentannuitylabel"].enabled = on;
    if (on) setFocus(kPercent);
}

// Previews only when the results are current after the click, so refused input brings up no
// preview.
void Tprtann::calculateAndPreview() {
    fire(calcButton + "Click");
    if (resultsCurrent()) PreviewReport();
}

// A rate choice still pending in the rate group must be applied first; if it cannot be, nothing is
// calculated.
void Tprtann::calcbuttonClick() {
    if (!rates_.applyPendingChoice()) return;
    PrivateAnnuityInput in;
    in.table = &mortality_.table();
    in.i = rates_.rate() / 100;
    in.age = StrToInt((*this)[kAge].text);
    in.m = frequency_.m();
    in.atBeginning = timing_.atBeginning();
    in.value = amount(kValue);
    in.basis = amount(kBasis);
    // An unchecked deferral counts as 0 years whatever the years field holds. The percent is read
    // only for a graduated annuity.
    in.deferral = (*this)[kDeferral].checked ? StrToInt((*this)[kYears].text) : 0;
    in.graduated = (*this)[kGraduated].checked;
    in.increase = in.graduated ? static_cast<double>(StrToFloat((*this)[kPercent].text) / 100.0L) : 0.0;
    in.proposedRules = (*this)[kProposed].checked;
    // Ages the Section 72 column has no multiple for, a start past the table, and a property worth
    // nothing (its exclusion ratio would be 0/0) are refused before anything is computed.
    if (in.age > 109) return (void)refuse(kAge, "Maximum Age = 109!");
    if (in.age < 5) return (void)refuse(kAge, "Minimum Age = 5!");
    if (in.deferral < 0) return (void)refuse(kYears, "Years deferred may not be negative!");
    if (in.age + in.deferral > 109) return (void)refuse(kYears, "Age plus years deferred may not exceed 109!");
    if (!(in.value > 0)) return (void)refuse(kValue, "Enter a value of property greater than zero.");

    const PrivateAnnuityResults r = PrivateAnnuity(in);
    // The refusal points at years deferred when there are any, and otherwise at the age.
    if (r.noPayment)
        return (void)refuse(in.deferral > 0 ? kYears : kAge,
                            "The annuity factor rounds to 0.0000 for this age and deferral: no payment can be "
                            "worked out. Enter a younger age or fewer years deferred.");
    form::ResultWriter out(*this);
    // An immediate level annuity shows its factor in general format; every other case shows it to
    // 4 places.
    if (in.deferral == 0 && !in.graduated)
        out.general("annuityanswerstring", r.factor);
    else
        out.fixed("annuityanswerstring", r.factor, 4);
    out.fixed("annuityadjstring", r.adjustment, 4)
        .fixed("adjustedannuitystring", r.adjustedFactor, 4)
        .general("returnmultiplestring", r.multiple)
        .fixed("adjustmentstring", r.multipleAdjustment, 1)
        .general("adjustedreturnmultiplestring", r.adjustedMultiple)
        .fixed("exclusion_ratio_string", 100.0 * r.exclusionRatio, 1)
        .currency("annualannuitytext", r.payment)
        .currency("ordinarytext", r.ordinary)
        .currency("capitaltext", r.capitalGain)
        .currency("nontaxabletext", r.taxFree)
        .text("GainOnIssuanceText", r.gainOnIssuance ? FormatCurrency(*r.gainOnIssuance) : "Not Applicable");
    out.commit();
    (*this)["explanation"].caption =
        in.graduated ? ""
                     : "*After complete recovery of basis in " + (*this)["adjustedreturnmultiplestring"].text +
                           " years, entire payment becomes taxable.";
    writeSchedule(r, in.graduated);
    // Focus moves only on the assumptions page, because tab changes also run this.
    if ((*this)[kPages].pageIndex == 0) setFocus(firstInput);
}

// Row 0 holds the headings and year y goes to row y + 1, so row 1 stays blank. Example: with a
// final year of 20 the grid has 23 rows, the last one blank. Unpaid deferral years show only their
// number.
void Tprtann::writeSchedule(const PrivateAnnuityResults& r, bool graduated) {
    form::Control& g = (*this)[kGrid];
    g.setGridSize(5, r.finalYear + 3);
    g.clearCells();
    const char* headings[] = {"Year", "Annual Payment", "Ordinary Income", "Capital Gain", "Tax Free"};
    for (int c = 0; c < 5; ++c) g.setCell(c, 0, headings[c]);
    for (const PrivateAnnuityYear& y : r.years) {
        g.setCell(0, y.year + 1, std::to_string(y.year));
        if (!y.paid) continue;
        g.setCell(1, y.year + 1, FormatCurrency(y.payment, 0));
        g.setCell(2, y.year + 1, FormatCurrency(y.ordinary, 0));
        g.setCell(3, y.year + 1, FormatCurrency(y.capitalGain, 0));
        g.setCell(4, y.year + 1, FormatCurrency(y.taxFree, 0));
    }
    form::Control& label = (*this)[kTaxLabel];
    label.caption =
        graduated ? "" : "All further payments after year " + std::to_string(r.finalYear) + " are fully taxable";
    label.visible = true;
}

// Opens on the assumptions page and replays both checkbox handlers so enabled fields and timing
// match the loaded checks. It also turns the proposed rules off for the older tables, as their
// buttons do.
void Tprtann::afterCaseFileOpened() {
    (*this)[kPages].pageIndex = 0;
    deferralCheckBoxClick();
    graduatedcheckboxClick();
    const int table = mortality_.selectedTableCode();
    if (table == kTable90CM || table == kTable80CNSMT) setChecked(kProposed, false);
    MarkResultsStale();
}

// Most report values are the displayed text of results and inputs, so they match the screen rather
// than the unrounded numbers.
void Tprtann::reportValues(form::ReportValues& v) {
    v.set("interest", (*this)["interestrate"].text + "  %")
        .field("age", kAge)
        .set("frequency", frequency_.word())
        .set("period", timing_.atBeginning() ? "Beginning of Period" : "End of Period")
        .fields({{"annuity", "annualannuitytext"},
                 {"value", kValue},
                 {"basis", kBasis},
                 {"deferral", kYears},
                 {"factor", "annuityanswerstring"},
                 {"adjustment", "annuityadjstring"},
                 {"adjfactor", "adjustedannuitystring"},
                 {"multiple", "returnmultiplestring"},
                 {"retmult", "adjustedreturnmultiplestring"},
                 {"multadj", "adjustmentstring"},
                 {"ord", "ordinarytext"},
                 {"capgain", "capitaltext"},
                 {"nontax", "nontaxabletext"},
                 {"issgain", "GainOnIssuanceText"}})
        .set("gradpct", (*this)[kPercent].text + "  %")
        .set("exclratio", (*this)["exclusion_ratio_string"].text + "  %")
        .set("regs", (*this)[kProposed].checked ? "Yes" : "No")
        .set("mortalitytable", mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(Tprtann, "PrivteAnnuities1");

}  // namespace arvale::calculators
