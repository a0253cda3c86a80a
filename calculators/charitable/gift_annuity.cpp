/*
 * Values a charitable gift annuity, current or deferred by whole years, and the taxation of its
 * payments, and runs the window for both kinds. GiftAnnuity takes the ages at which payments start
 * and finds the Section 72 multiple and the annuity factor. It caps the annuity's value at the
 * amount transferred, and from that value derives the deduction, the expected return, the
 * exclusion ratio, the split of one payment and the year-by-year schedule. GiftAnnuityWindow
 * builds the form from its Options, reads and refuses inputs in readInputs, calls GiftAnnuity,
 * shows the results and fills the payment grids. It keeps the last results, funding and number of
 * lives for the report, and the View Payments button and panel follow whether those results are
 * current.
 */
#include "calculators/charitable/gift_annuity.h"

#include <cmath>
#include <string>
#include <utility>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"

namespace arvale::calculators {

// For one or two lives aged ages[0] and ages[1] now, gives the annuity valued at the ages when
// payments start and carried back over the deferral, to four decimals. ages must not be empty, and
// only its first two entries are read. The frequency adjustment is applied to each starting
// annuity before it is carried back.
double DeferredAnnuityFactor(const MortalityTable& table, std::span<const int> ages, double i, double adjustment,
                             int deferral) {
    // v is the one-year discount factor: at i = 0.05 it is 1 / 1.05, about 0.952381.
    const long double v = Divide(1.0L, 1.0L + static_cast<long double>(i));
    // The annuity at the starting ages, adjusted for the payment frequency, to four decimals.
    const auto startingFactor = [&](std::span<const int> starting) {
        // Each starting annuity is rounded to four decimals before being combined, so the pieces
        // below work on four-place figures.
        return Round(static_cast<long double>(LifeAnnuityFactor(RemainderFactor(table, starting, i), i)) * adjustment, 4);
    };
    const int x = ages[0], sx = x + deferral;
    if (ages.size() == 1) {
        const int start[] = {sx};
        const long double a = startingFactor(start);
        // v^sx l(sx) over v^x l(x) is v to the power of the deferral times l(sx) / l(x). At 5
        // percent, a ten-year deferral gives 0.613913 times l(sx) / l(x).
        const long double carriedBack = Divide(Power(v, sx) * table.lx(sx), Power(v, x) * table.lx(x));
        // Rounding twice to four decimals gives the same result as rounding once.
        return Round(Round(a * carriedBack, 4), 4);
    }

    const int y = ages[1], sy = y + deferral;
    const int startX[] = {sx}, startY[] = {sy}, both[] = {sx, sy};
    const long double ax = startingFactor(startX), ay = startingFactor(startY), lastSurvivor = startingFactor(both);
    const long double discount = Power(v, deferral);
    // Each life is measured against its own lx at its present age.
    const long double px = table.ratio(sx, table.lx(x)), py = table.ratio(sy, table.lx(y));
    // dfx and dfy carry each life's annuity back over the deferral, kept to six decimals.
    const double dfx = Round(discount * px, 6), dfy = Round(discount * py, 6);
    // In exact figures px × dfy and py × dfx are equal; averaging the two rounded products makes
    // the result the same whichever life comes first.
    const double dfJoint = Round((px * dfy + py * dfx) / 2.0L, 6);
    // The joint annuity (both alive) is the two single-life annuities less the last-survivor one.
    const double joint = Round((ax + ay - lastSurvivor) * dfJoint, 4);
    // Each single-life piece is rounded to four decimals, the joint piece is taken off, and the
    // sum is rounded again.
    return Round(static_cast<long double>(Round(ax * dfx, 4)) + Round(ay * dfy, 4) - joint, 4);
}

// The input ages are the ages now, and the multiple and factor use the starting ages. With a
// deferral of 0 the starting ages equal in.ages.
GiftAnnuityResults GiftAnnuity(const GiftAnnuityInput& in) {
    const MortalityTable& table = *in.table;
    std::vector<int> starting;
    // For example, ages 60 and 58 with a 10-year deferral start at 70 and 68.
    for (int x : in.ages) starting.push_back(x + in.deferral);

    GiftAnnuityResults r;
    // Only the first two starting ages can be read; LivesOptions caps the window at two lives.
    r.multiple = starting.size() == 1 ? ExpectedReturnMultiple(starting[0])
                                      : ExpectedReturnMultiple(starting[0], starting[1]);
    r.multipleAdjustment = MultipleAdjustment(in.m);
    r.adjustedMultiple = AdjustedMultiple(r.multiple, r.multipleAdjustment);

    // For a deferred annuity the frequency adjustment goes into DeferredAnnuityFactor rather than
    // AdjustedAnnuityFactor.
    r.adjustment = EndOfPeriodAdjustment(in.i, in.m);
    // For a deferred annuity this is the factor at the starting ages, not carried back, and the
    // deferred window does not show it.
    r.factor = LifeAnnuityFactor(RemainderFactor(table, starting, in.i), in.i);
    r.adjustedFactor = in.deferral == 0 ? AdjustedAnnuityFactor(r.factor, r.adjustment)
                                        : DeferredAnnuityFactor(table, in.ages, in.i, r.adjustment, in.deferral);

    // The charity cannot promise more than it received: an annuity worth more is valued at the
    // amount transferred, and the deduction is 0.
    long double value = static_cast<long double>(in.annuity) * r.adjustedFactor;
    // For example, 5,000 a year at an adjusted factor of 9.5 is worth 47,500; with 40,000
    // transferred, the value becomes 40,000 and the deduction 0.
    if (value >= in.transferred) value = in.transferred;
    // Rounded to cents before anything else uses it, so the deduction and the exclusion ratio rest
    // on the same cents figure.
    r.annuityValue = Round(value, 2);
    r.deduction = Checked(static_cast<double>(static_cast<long double>(in.transferred) - r.annuityValue));

    // The gain allocation, exclusion ratio, payment split and schedule each build on the steps
    // before them, so they run in this order.
    r.gain = GainAllocation(r.annuityValue, in.transferred, in.basis, r.adjustedMultiple);
    r.expectedReturn = ExpectedReturn(r.adjustedMultiple, in.annuity);
    r.exclusionRatio = ExclusionRatio(r.annuityValue, r.expectedReturn);
    r.payment = PaymentSplit(in.annuity, r.exclusionRatio, r.gain.annual, in.funding);
    r.schedule = PaymentSchedule(in.annuity, r.exclusionRatio, r.annuityValue, r.gain, in.funding);
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Names of the window's controls, shared by the layout, the events, the case file, the grids and
// the report.
constexpr const char* kRate = "interestrate";
constexpr const char* kTransferred = "trustcontributiontext";
constexpr const char* kAnnuity = "annualannuitytext";
constexpr const char* kBasis = "basisstring";
constexpr const char* kDeferral = "deferralstring";
constexpr const char* kCash = "cashbutton";
constexpr const char* kProperty = "capgainbutton";
constexpr const char* kPanel = "Ecopanel";
constexpr const char* kClosePanel = "ecoclosebutton";
constexpr const char* kSplitGrid = "ecogrid";
constexpr const char* kScheduleGrid = "schedulegrid";
constexpr const char* kValue = "annuityvaluetext";
constexpr const char* kDeduction = "remaindervaluetext";
constexpr const char* kAdjustedMultiple = "adjustedreturnmultiplestring";
constexpr const char* kExpectedReturn = "expectedreturnstring";
constexpr const char* kExclusion = "exclusionratiostring";

// Payments may start only at an age the Section 72 column and the valuation tables both value.
constexpr int kFirstSection72Age = 5;
constexpr int kLastAge = 109;

// Shown as a warning after the results; it does not stop them.
constexpr const char* kDebtFinanced =
    "Annuity value must be less than 90% of contribution to avoid debt-financed income rules!  See Code section "
    "514(c)(5).";

// At most two lives, their ages laid out in one row under the Ages box.
form::LivesGroup::Options LivesOptions(bool deferred) {
    form::LivesGroup::Options o;
    o.ages = 2;
    o.maxLives = 2;
    o.parent = "agesbox";  // the number of lives heads the group of ages
    o.agesPerRow = 2;
    o.helpContext = 20;
    o.tooManyOnChange = "Gift annuities may not be issued for more than 2 lives";
    o.tooManyOnExit = "Gift Annuities May Not Be Issued for More than 2 Lives";
    o.impermissibleFrom = 3;
    // A current annuity's multiple is read at the age entered; a deferred one's at the age when
    // payments start, checked at Calculate.
    o.minAge = deferred ? 0 : kFirstSection72Age;
    o.blankIsPending = true;
    return o;
}

// The rates button goes in at index 4 as the fifth tool button, so StandardToolbar must hold at
// least four buttons.
std::vector<form::ToolButton> GiftAnnuityToolbar() {
    std::vector<form::ToolButton> buttons = form::StandardToolbar();
    buttons.insert(buttons.begin() + 4, {"BitBtn5", form::FrameAction::CgaRates,
                                         "American Council on Gift Annuities Recommended Annuity Rates"});
    return buttons;
}

}  // namespace

// lives_ and mortality_ read options_ while being built. Members are built in their declaration
// order, so options_ must be declared before them.
GiftAnnuityWindow::GiftAnnuityWindow(std::string className, std::string windowCaption, int helpTopic, Options options)
    : CalculatorForm(std::move(className), std::move(windowCaption), helpTopic),
      options_(std::move(options)),
      rates_(*this),
      lives_(*this, LivesOptions(options_.deferred)),
      frequency_(*this, {.weekly = false, .parent = "assumptionsbox", .helpContext = 30}),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25, .names = {{kTable90CM, options_.table90Name}}}) {
    addFrame(options_.heading, GiftAnnuityToolbar(), options_.menu);
    addAssumptions();
    addResultsAndPayments();
    setUpCaseFile();
    reportTemplate = options_.reportTemplate;
    // The schedule grid feeds the report's user data set of that name.
    reportDataSets["frxUserDataSet1"] = kScheduleGrid;

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
    on(options_.viewButton + "Click", [this] { viewPaymentsClick(); });
    // Closing the panel returns the focus to the View Payments button, whose name comes from the
    // options.
    on(std::string(kClosePanel) + "Click", [this] {
        (*this)[kPanel].visible = false;
        setFocus(options_.viewButton);
    });
    // Choosing cash leaves the focus where it is; choosing property moves it to the cost basis,
    // which is now enabled.
    on(std::string(kCash) + "Click", [this] { setFunding(Funding::Cash, false); });
    on(std::string(kProperty) + "Click", [this] { setFunding(Funding::AppreciatedProperty, true); });
    for (const char* name : {kTransferred, kAnnuity, kBasis})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    // Only the deferred window has a deferral field, so its events are wired only there.
    if (options_.deferred) {
        on(std::string(kDeferral) + "Change", [this] { MarkResultsStale(); });
        on(std::string(kDeferral) + "Exit", [this] {
            const std::string& text = (*this)[kDeferral].text;
            if (form::IsBlank(text)) return;  // left alone until Calculate reads it
            // A deferral of 0 or less gets the message and the focus back; Calculate refuses it as
            // well.
            if (StrToInt(text) <= 0) {
                error("Must be at least one year deferral!");
                setFocus(kDeferral);
            }
        });
    }
}

void GiftAnnuityWindow::addAssumptions() {
    add(form::Group("assumptionsbox", "Assumptions"));
    // After the rate, the focus goes to the number of lives in both windows.
    rates_.add({
        .variant = form::RateVariant::ThreeMonth,
        .highestIsBest = true,
        .cutTo8 = true,
        .suffixAfterOk = " BEST*",
        .parent = "assumptionsbox",
        .firstInputAfterRate = lives_.countName(),
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    add(form::Group("agesbox", "Ages", "assumptionsbox"));
    lives_.add();
    if (options_.deferred) {
        form::Control deferral = form::Edit(kDeferral, "Years Annuity Deferred", "assumptionsbox", 2);
        // The deferral starts at 0, which Calculate refuses until a year or more is entered; Clear
        // sets it to 1.
        deferral.text = "0";
        add(std::move(deferral));
    }
    frequency_.add();
    form::Control funding = form::Group("fundingbox", options_.fundingCaption, "assumptionsbox");
    funding.sameRow = true;
    add(std::move(funding));
    form::Control cash = form::Radio(kCash, "Cash", "fundingbox");
    // Cash starts checked with the basis disabled, matching setFunding(Cash) in FormCreate.
    cash.checked = true;
    add(std::move(cash));
    add(form::Radio(kProperty, "Appreciated Capital", "fundingbox"));
    mortality_.add();
    add(form::MoneyEdit(kTransferred, "Amount Transferred", "assumptionsbox"));
    add(form::MoneyEdit(kAnnuity, "Annual Annuity", "assumptionsbox"));
    form::Control basis = form::MoneyEdit(kBasis, "Cost Basis", "assumptionsbox");
    basis.enabled = false;
    add(std::move(basis));
}

void GiftAnnuityWindow::addResultsAndPayments() {
    addResultsBox();
    // The deferred window shows only the deferred annuity factor; the current one shows the
    // factor, its adjustment and the adjusted factor, each read back by name in showResults and
    // reportValues.
    if (options_.deferred) {
        addResult({"adjustedannuityanswerstring", "Deferred Annuity Factor"});
    } else {
        addResult({"annuityanswerstring", "Annuity Factor"});
        addResult({"annuityadjustmentanswerstring", "Annuity Adjustment"});
        addResult({"adjustedannuityanswerstring", "Adjusted Annuity"});
    }
    addResult({kValue, "Value of Annuity"});
    addResult({kDeduction, "Charitable Deduction"});
    addResult({kAdjustedMultiple, "Adjusted Return Multiple"});
    addResult({kExpectedReturn, "Expected Return"});
    addResult({kExclusion, "Exclusion Ratio", 0, "%", "exclusionpercentlabel"});
    form::Control view = form::Button(options_.viewButton, "&View Payments", "resultsbox");
    // View Payments starts disabled and is enabled only by MarkResultsCurrent.
    view.enabled = false;
    add(std::move(view));
    addCalculateRow();

    // The taxation of the payments: one year's split, then year by year until the investment is
    // recovered. Shown on request, beside the results.
    form::Control panel = form::Group(kPanel, "Taxation of Annual Annuity Payments");
    // Hidden until View Payments is pressed while the results are current.
    panel.visible = false;
    panel.sameRow = true;
    add(std::move(panel));
    add(form::Button(kClosePanel, "x", kPanel));
    form::Control split = form::Grid(kSplitGrid, kPanel);
    // No fixed rows: the split grid holds label and amount pairs without a heading.
    split.fixedRows = 0;
    split.colWidths = {190, 110};
    add(std::move(split));
    add(form::Label("schedulelabel", "Year by year, until the investment in the annuity is recovered:", kPanel));
    form::Control schedule = form::Grid(kScheduleGrid, kPanel);
    // Five widths cover the widest layout, the one with a Capital Gain column; cash shows four
    // columns.
    schedule.colWidths = {40, 90, 90, 100, 90};
    add(std::move(schedule));
    add(form::Label("schedulenote", "All further payments are fully taxable.", kPanel));
}

void GiftAnnuityWindow::setUpCaseFile() {
    // The deferred layout uses code 2 and its own extension, the current one code 1. The deferred
    // layout also carries one more field, the deferral, after the annual annuity.
    caseFile = options_.deferred ? form::CaseFileLayout{.extension = "qva",
                                                        .filter = "Deferred Gift Annuity|*.qva",
                                                        .code = 2,
                                                        .width = form::CaseWidth::DoubleOrOlderReal48,
                                                        .wrongCodeMessage = "Wrong input for deferred gift annuity"}
                                 : form::CaseFileLayout{.extension = "qv9",
                                                        .filter = "Charitable Gift Annuity|*.qv9",
                                                        .code = 1,
                                                        .width = form::CaseWidth::DoubleOrOlderReal48,
                                                        .wrongCodeMessage = "Wrong input for current gift annuity"};
    // The rate of an older file is shown with one decimal, as older versions showed it.
    caseFile.fields.push_back({[this] { return StrToFloat((*this)[kRate].text); },
                               [this](double v) {
                                   // Files of the current format show the rate through
                                   // caseValueText.
                                   setText(kRate, readingOlderCaseFile() ? FormatFixed(v, 1) : caseValueText(v));
                               }});
    caseFile.fields.push_back(lives_.countField());
    caseFile.fields.push_back(frequency_.caseField());
    // Two age fields are kept, the most lives the window takes.
    caseFile.fields.push_back(lives_.ageField(1));
    caseFile.fields.push_back(lives_.ageField(2));
    caseFile.fields.push_back(form::MoneyField(*this, kTransferred));
    caseFile.fields.push_back(form::MoneyField(*this, kAnnuity));
    if (options_.deferred) caseFile.fields.push_back(form::WholeNumberField(*this, kDeferral));
    // Any code but 1 is appreciated property.
    caseFile.fields.push_back({[this] { return funding() == Funding::Cash ? 1.0 : 2.0; },
                               [this](double v) { setFunding(v == 1 ? Funding::Cash : Funding::AppreciatedProperty, false); }});
    caseFile.fields.push_back(form::MoneyField(*this, kBasis));
    caseFile.fields.push_back(mortality_.caseField());
}

void GiftAnnuityWindow::FormCreate() {
    rates_.create();
    mortality_.reset();
    frequency_.reset();
    // setFunding also marks the results stale and enables or disables the basis to match.
    setFunding(Funding::Cash, false);
}

void GiftAnnuityWindow::MarkResultsStale() {
    CalculatorForm::MarkResultsStale();
    // The payments shown belong to the last calculation: they go with it.
    if (form::Control* view = find(options_.viewButton)) view->enabled = false;
    if (form::Control* panel = find(kPanel)) panel->visible = false;
}

void GiftAnnuityWindow::MarkResultsCurrent() {
    CalculatorForm::MarkResultsCurrent();
    // Only the button comes back; the panel stays hidden until it is asked for.
    if (form::Control* view = find(options_.viewButton)) view->enabled = true;
}

Funding GiftAnnuityWindow::funding() const {
    return (*this)[kProperty].checked ? Funding::AppreciatedProperty : Funding::Cash;
}

void GiftAnnuityWindow::setFunding(Funding f, bool focusBasis) {
    const bool property = f == Funding::AppreciatedProperty;
    // Any change of funding makes the results stale, since the split and schedule depend on it.
    MarkResultsStale();
    (*this)[kCash].checked = !property;
    (*this)[kProperty].checked = property;
    (*this)[kBasis].enabled = property;
    if (property && focusBasis) setFocus(kBasis);
}

// Returns the input, or nullopt after refusing the first bad field. Checks run in order: rate,
// lives and ages, deferral and starting ages, amounts, then basis.
std::optional<GiftAnnuityInput> GiftAnnuityWindow::readInputs() {
    const auto refused = [this](const std::string& field, const std::string& text) -> std::optional<GiftAnnuityInput> {
        refuse(field, text);
        return std::nullopt;
    };
    // A pending rate choice is applied first; if that fails nothing is read.
    if (!rates_.applyPendingChoice()) return std::nullopt;
    GiftAnnuityInput in;
    in.table = &mortality_.table();
    const double rate = rates_.rate();
    // The annuity factor divides by the rate.
    if (!(rate > 0)) return refused(kRate, "Enter a Section 7520 rate greater than zero.");
    // The rate is entered in percent: 5.2 becomes 0.052.
    in.i = rate / 100;
    in.m = frequency_.m();

    std::optional<std::vector<int>> ages = lives_.readCheckedAges(lives_.readLives());
    if (!ages) return std::nullopt;
    in.ages = std::move(*ages);
    if (options_.deferred) {
        in.deferral = StrToInt((*this)[kDeferral].text);
        if (in.deferral < 1) return refused(kDeferral, "Must be at least one year deferral!");
        for (std::size_t k = 0; k < in.ages.size(); ++k) {
            // For example, an age of 2 deferred 2 years starts at 4 and is refused at that age's
            // field; an age of 100 deferred 10 years starts at 110 and is refused at the deferral.
            const int starting = in.ages[k] + in.deferral;
            if (starting < kFirstSection72Age)
                return refused(lives_.ageName(static_cast<int>(k) + 1), "Age when payments start must be at least 5!");
            if (starting > kLastAge) return refused(kDeferral, "Age when payments start may not exceed 109!");
        }
    }

    // The deduction and the exclusion ratio divide by both amounts.
    in.transferred = amount(kTransferred);
    in.annuity = amount(kAnnuity);
    in.funding = funding();
    // The basis is read whatever the funding; only property runs the checks on it below.
    in.basis = amount(kBasis);
    if (!(in.transferred > 0)) return refused(kTransferred, "Enter an amount transferred greater than zero.");
    if (!(in.annuity > 0)) return refused(kAnnuity, "Enter an annual annuity greater than zero.");
    if (in.funding == Funding::AppreciatedProperty) {
        if (in.basis < 0) return refused(kBasis, "Enter a cost basis of zero or more.");
        // Property worth less than its basis has no gain to spread over the payments, and a loss
        // on a sale to charity is not allowed: such a gift is valued as one of cash.
        if (in.basis > in.transferred)
            return refused(kBasis, "Cost basis may not exceed the amount transferred: choose Cash for property that has "
                                   "not appreciated.");
    }
    return in;
}

void GiftAnnuityWindow::calcbuttonClick() {
    const std::optional<GiftAnnuityInput> in = readInputs();
    if (!in) return;
    showResults(*in, GiftAnnuity(*in));
}

// Writes the results, records what they were made for and fills the grids. The debt-financed
// warning comes last, after the focus has gone back to the first input.
void GiftAnnuityWindow::showResults(const GiftAnnuityInput& in, const GiftAnnuityResults& r) {
    form::ResultWriter out(*this);
    if (options_.deferred) {
        // The deferred window shows the factor and the multiple in general format; the current one
        // fixes them to four decimals and one decimal.
        out.general("adjustedannuityanswerstring", r.adjustedFactor)
            .general(kAdjustedMultiple, r.adjustedMultiple);
    } else {
        out.fixed("annuityanswerstring", r.factor, 4)
            .fixed("annuityadjustmentanswerstring", r.adjustment, 4)
            .fixed("adjustedannuityanswerstring", r.adjustedFactor, 4)
            .fixed(kAdjustedMultiple, r.adjustedMultiple, 1);
    }
    out.currency(kValue, r.annuityValue)
        .currency(kDeduction, r.deduction)
        .currency(kExpectedReturn, r.expectedReturn)
        .general(kExclusion, r.exclusionRatio);
    if (options_.deferred) {
        // The amounts are shown as the calculation read them.
        setAmount(kTransferred, in.transferred);
        setAmount(kAnnuity, in.annuity);
    }
    out.commit();

    // Kept for reportValues, which keeps to these figures even if the inputs change afterwards.
    calculated_ = r;
    calculatedFunding_ = in.funding;
    calculatedLives_ = static_cast<int>(in.ages.size());
    fillPaymentGrids(r, in.funding);
    setFocus(firstInput);
    // Above 89 percent of the contribution, compared in cents: a value of exactly 89 percent passes.
    const long long valueCents = std::llround(static_cast<long double>(r.annuityValue) * 100);
    const long long transferredCents = std::llround(static_cast<long double>(in.transferred) * 100);
    // The test uses whole cents and integer products. With 100,000.00 transferred, a value of
    // 89,000.00 gives 8,900,000 × 100 against 10,000,000 × 89; these are equal, so there is no
    // warning, while 89,000.01 warns.
    if (valueCents * 100 > transferredCents * 89) message(form::MessageKind::Warning, kDebtFinanced);
}

// Each grid is resized to the rows of this fill before its cells are written.
void GiftAnnuityWindow::fillPaymentGrids(const GiftAnnuityResults& r, Funding f) {
    const bool property = f == Funding::AppreciatedProperty;
    form::Control& split = (*this)[kSplitGrid];
    std::vector<std::pair<std::string, double>> rows = {{"  Non-Taxable", r.payment.nonTaxable},
                                                        {"  Ordinary Income", r.payment.ordinary}};
    // The capital gain row appears only for property, so cash shows three rows and property four.
    if (property) rows.emplace_back("  Capital Gain", r.payment.capitalGain);
    rows.emplace_back("  TOTAL:", r.payment.total);
    // setGridSize and setCell take the column before the row.
    split.setGridSize(2, static_cast<int>(rows.size()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
        split.setCell(0, static_cast<int>(k), rows[k].first);
        split.setCell(1, static_cast<int>(k), FormatCurrency(rows[k].second));
    }

    form::Control& schedule = (*this)[kScheduleGrid];
    std::vector<std::string> headings = {"Year", "Non-Taxable", "Ordinary Income", "Total"};
    // Inserted after Non-Taxable, the same place the row loop below writes the capital gain cell.
    if (property) headings.insert(headings.begin() + 2, "Capital Gain");
    const int columns = static_cast<int>(headings.size());
    schedule.setGridSize(columns, 1 + static_cast<int>(r.schedule.size()));
    for (int c = 0; c < columns; ++c) schedule.setCell(c, 0, headings[static_cast<std::size_t>(c)]);
    for (std::size_t k = 0; k < r.schedule.size(); ++k) {
        const PaymentParts& y = r.schedule[k];
        const int row = static_cast<int>(k) + 1;
        int c = 0;
        // The year is the row number: year 1 sits in row 1, under the heading row.
        schedule.setCell(c++, row, std::to_string(row));
        schedule.setCell(c++, row, FormatCurrency(y.nonTaxable));
        if (property) schedule.setCell(c++, row, FormatCurrency(y.capitalGain));
        schedule.setCell(c++, row, FormatCurrency(y.ordinary));
        schedule.setCell(c, row, FormatCurrency(y.total));
    }
}

void GiftAnnuityWindow::viewPaymentsClick() {
    // Pressing the button after an input change does nothing: the results are stale and the panel
    // stays hidden.
    if (!resultsCurrent()) return;
    (*this)[kPanel].visible = true;
    setFocus(kSplitGrid);
}

// Restores the defaults. The deferred window gets one life, a one-year deferral and m = 4; the
// current one gets no lives and m = 12; both get a rate of 0, cash funding and cleared amounts.
void GiftAnnuityWindow::BitBtn8Click() {
    setText(kRate, "0");
    rates_.hideMonthLabel();
    setText(lives_.countName(), options_.deferred ? "1" : "0");
    for (int k = 1; k <= lives_.ageCount(); ++k) setText(lives_.ageName(k), "0");
    if (options_.deferred) setText(kDeferral, "1");
    for (const char* name : {kTransferred, kAnnuity, kBasis}) clearAmount(name);
    mortality_.reset();
    frequency_.checkForM(options_.deferred ? 4 : 12);
    setFunding(Funding::Cash, false);
    MarkResultsStale();
    setFocus(firstInput);
}

void GiftAnnuityWindow::reportValues(form::ReportValues& v) {
    const auto text = [this](const char* name) { return (*this)[name].text; };
    v.fields({{"interest", kRate},
              {"numberoflives", lives_.countName()},
              {"age1", lives_.ageName(1)},
              {"adjustedannuity", "adjustedannuityanswerstring"},
              {"transfer", kTransferred},
              {"payment", kAnnuity},
              {"annuityvalue", kValue},
              {"deduction", kDeduction},
              {"adjustedmultiple", kAdjustedMultiple},
              {"expectedreturn", kExpectedReturn},
              {"exclusionratio", kExclusion}});
    // The second age is reported only when the last calculation had two lives, whatever the field
    // holds now.
    v.set("age2", calculatedLives_ >= 2 ? (*this)[lives_.ageName(2)].text : "")
        .set("frequency", frequency_.word())
        .set("mortalitytable", mortality_.tableName());
    if (options_.deferred) {
        v.field("deferral", kDeferral);
    } else {
        v.fields({{"annuity", "annuityanswerstring"}, {"adjustment", "annuityadjustmentanswerstring"}});
        // Column 1, row 0 of the split grid holds the non-taxable part of a payment.
        v.set("gridanswer", (*this)[kSplitGrid].cell(1, 0));
    }
    // Before any calculation, only the field texts and the fixed values above go to the report.
    if (!calculated_) return;

    const GiftAnnuityResults& r = *calculated_;
    const bool property = calculatedFunding_ == Funding::AppreciatedProperty;
    const auto money = [](double amount) { return FormatCurrency(amount); };
    // The multiple's text is cut to its first six characters.
    v.set("multiple", FormatGeneral(r.multiple).substr(0, 6))
        .set("multipleadjustment", FormatGeneral(r.multipleAdjustment))
        .set("nontaxable", money(r.payment.nonTaxable))
        .set("ordinary", money(r.payment.ordinary))
        .set("capitalgain", property ? money(r.payment.capitalGain) : "$0.00")
        .set("gainortotallabel", property ? "Capital Gain" : "TOTAL")
        .set("gainortotal", property ? money(r.payment.capitalGain) : text(kAnnuity))
        .set("totallabel", property ? "TOTAL" : "")
        .set("total", property ? text(kAnnuity) : "")
        .set("basislabel", property ? "Basis of Appreciated Property" : "")
        .set("basis", property ? text(kBasis) : "")
        .set("basistoannuitylabel", property ? "Basis Allocated to Annuity:" : "")
        .set("basistoannuity", property ? money(r.gain.basis) : "")
        .set("gaintoannuitylabel", property ? "Gain Allocated to Annuity:" : "")
        .set("gaintoannuity", property ? money(r.gain.gain) : "");
    // Each explanation is one text; a printed page takes it a sentence a line.
    const std::pair<const char*, const char*> explanations[] = {
        {"Capital gain calculations assume that donor is annuitant.",
         "If not, entire capital gain is reportable in the year of the gift."},
        {"Capital gain calculations also assume in a 2-life situation that contributed property was held jointly.",
         "If held by only one annuitant, gain is spread over that annuitant's life only"},
    };
    for (int k = 0; k < 2; ++k) {
        const auto& [first, second] = explanations[k];
        const std::string name = "gainexplanation" + std::to_string(k + 1);
        // The whole text joins the two sentences with one space in the first explanation and two
        // in the second; line1 and line2 carry them separately, and with cash all three are empty.
        v.set(name, property ? std::string(first) + (k == 0 ? " " : "  ") + second : "")
            .set(name + " line1", property ? first : "")
            .set(name + " line2", property ? second : "");
    }
}

}  // namespace arvale::calculators
