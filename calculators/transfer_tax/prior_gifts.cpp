/*
 * Works out, for a transfer year TY, how much of each year's prior taxable gifts bore tax and how
 * much unified credit they used, then how much more can be given tax-free. PriorGifts walks the
 * gifts of each year up to TY: it retaxes the cumulative gifts at TY's rates, caps the credit each
 * period could use (MaxCreditForPeriod), and carries the credit used forward so that a later
 * period gets only what remains. AdditionalTaxFreeGifts then searches for the room left.
 * GiftTaxWorksheet and EstateTaxWorksheet turn the results into string grids, and
 * EstateWorksheetBlocks cuts the estate grid into five-column blocks for printing. TPriorgifts
 * reads and checks the inputs, fetches the published amounts that PublishedYearsNeeded lists from
 * exclusions_, runs PriorGifts, fills the grids and keeps a case file whose later years go in a
 * variable tail.
 */
#include "calculators/transfer_tax/prior_gifts.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

#include "calculators/transfer_tax/transfer_tax_form.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/groups.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// Periods up to this year take their credit from kMaxCredit. Later periods take the unified credit
// published for their year.
constexpr int kLastBuiltInPeriod = 2012;

// The most credit each period's gifts could use, recomputed at the rates of the year of death or
// gift: the tax on the period's basic exclusion at the 2011-2012 rates and at the rates from 2013.
struct MaxCredit {
    // A row covers the gift years from `from` to `to`, both included, so one row serves 1987 to
    // 1997.
    int from, to;
    // MaxCreditForPeriod picks at2011Rates when TY is before kFirstFetchedGiftYear, and
    // at2013Rates otherwise.
    long long at2011Rates, at2013Rates;
};
// The rows run from 1977 to 2012 with no gap and no overlap, so any period in that range matches
// exactly one row.
constexpr MaxCredit kMaxCredit[] = {
    {1977, 1977, 30'000, 30'000},        {1978, 1978, 34'000, 34'000},        {1979, 1979, 38'000, 38'000},
    {1980, 1980, 42'500, 42'500},        {1981, 1981, 47'000, 47'000},        {1982, 1982, 62'800, 62'800},
    {1983, 1983, 79'300, 79'300},        {1984, 1984, 96'300, 96'300},        {1985, 1985, 121'800, 121'800},
    {1986, 1986, 155'800, 155'800},      {1987, 1997, 190'800, 192'800},      {1998, 1998, 199'550, 202'050},
    {1999, 1999, 208'300, 211'300},      {2000, 2001, 217'050, 220'550},      {2002, 2010, 330'800, 345'800},
    {2011, 2011, 1'730'800, 1'945'800},  {2012, 2012, 1'772'800, 1'993'800},
};

// The credit of TY itself for the additional gifts, before the amounts were published.
constexpr std::pair<int, long long> kTransferYearCredit[] = {{2011, 1'730'800}, {2012, 1'772'800}};

// The fraction of the DSUE that is added to a credit. For example, a DSUE of 1,000,000 adds
// 350,000 before kFirstFetchedGiftYear and 400,000 from then on.
long double DsueShare(int transferYear) { return transferYear < kFirstFetchedGiftYear ? 0.35L : 0.40L; }

// Halves always go up, negatives included: 2.5 becomes 3 and -2.5 becomes -2.
double RoundHalfUp(long double v) { return static_cast<double>(std::floor(v + 0.5L)); }

std::string Dollars(double v) { return WholeDollars(v); }
// The four leading spaces line the gift worksheet's money columns up under their headings.
std::string Indented(double v) { return "    " + WholeDollars(v); }

}  // namespace

// Lists each year whose published amounts PriorGifts will read, once each and ascending
// (std::set): TY itself, plus every year from kFirstFetchedGiftYear to TY that has a positive
// gift. Years before kFirstFetchedGiftYear need nothing fetched, because they rely on the built-in
// tables.
std::vector<int> PublishedYearsNeeded(const PriorGiftsInput& in) {
    std::set<int> years;
    if (in.transferYear >= kFirstFetchedGiftYear) years.insert(in.transferYear);
    for (const auto& [year, amount] : in.gifts)
        if (year >= kFirstFetchedGiftYear && year <= in.transferYear && amount > 0) years.insert(year);
    return {years.begin(), years.end()};
}

// For a built-in period, the credit is the matching row's figure in the column that TY selects. A
// later period takes published.unifiedCredit, and an empty YearAmounts gives whatever its default
// holds. For example, period 2012 with TY before kFirstFetchedGiftYear starts at 1,772,800.
double MaxCreditForPeriod(int period, int transferYear, int spouseDeathYear, double dsue, const YearAmounts& published) {
    long double credit = 0;
    if (period <= kLastBuiltInPeriod) {
        const MaxCredit* row = nullptr;
        for (const MaxCredit& r : kMaxCredit)
            if (period >= r.from && period <= r.to) row = &r;
        // Periods before 1977 match no row. PriorGifts drops years below kFirstGiftPeriod before
        // it calls here.
        if (!row) throw std::out_of_range("no gift period " + std::to_string(period));
        credit = static_cast<long double>(transferYear < kFirstFetchedGiftYear ? row->at2011Rates : row->at2013Rates);
    } else {
        credit = published.unifiedCredit;
    }
    // The DSUE share counts only when the period is no earlier than kFirstSpouseDeathYear and no
    // earlier than the spouse's death. With that share, 1,772,800 plus 0.35 x 1,000,000 comes to
    // 2,122,800.
    if (period >= kFirstSpouseDeathYear && period >= spouseDeathYear) credit += DsueShare(transferYear) * dsue;
    return static_cast<double>(credit);
}

// Each period is taxed on a rising base: its prior gifts are the pre-1977 gifts plus every earlier
// kept period. Its credit is whatever the earlier periods left of its own maximum.
PriorGiftsResults PriorGifts(const PriorGiftsInput& in) {
    const int TY = in.transferYear;
    const auto published = [&](int year) {
        const auto it = in.published.find(year);
        return it == in.published.end() ? YearAmounts{} : it->second;
    };
    PriorGiftsResults r;
    // This is taxed at TY's rates and left unrounded. AdditionalTaxFreeGifts rounds it when no
    // later period exists.
    r.pre77Tax = CurrentLawTentativeTax(in.pre77Gifts, TY);
    // Starting from the pre-1977 gifts makes them the first period's prior gifts.
    long double cumulative = in.pre77Gifts;
    long double creditSoFar = 0;
    for (const auto& [year, amount] : in.gifts) {
        // `!(amount > 0)` drops zero, negative and NaN amounts alike. Years after TY or before
        // kFirstGiftPeriod are skipped too.
        if (year < kFirstGiftPeriod || year > TY || !(amount > 0)) continue;
        GiftPeriod p;
        p.year = year;
        p.gifts = amount;
        cumulative += amount;
        p.cumulativeGifts = static_cast<double>(cumulative);
        p.priorGifts = static_cast<double>(cumulative - amount);
        p.priorTax = Round(CurrentLawTentativeTax(p.priorGifts, TY), 0);
        p.cumulativeTax = Round(CurrentLawTentativeTax(p.cumulativeGifts, TY), 0);
        // The period tax is the difference of two rounded taxes. For example, prior gifts of
        // 1,000,000 and cumulative gifts of 1,500,000 give T(1,500,000) - T(1,000,000), both at
        // TY's rates.
        p.periodTax = p.cumulativeTax - p.priorTax;
        const YearAmounts periodAmounts = published(year);
        p.maxCredit = MaxCreditForPeriod(year, TY, in.spouseDeathYear, in.dsue, periodAmounts);
        p.basicExclusion = GiftBasicExclusion(year, periodAmounts);
        const bool spouseDead = year >= in.spouseDeathYear;
        // p.dsue stays empty unless there is a positive DSUE and the spouse had died by this year,
        // which leaves its worksheet cell blank.
        if (in.dsue > 0 && spouseDead) p.dsue = in.dsue;
        // The DSUE joins the applicable exclusion only for years after 2010. This test looks only
        // at the spouse's year, not at kFirstSpouseDeathYear.
        p.applicableExclusion = p.basicExclusion + (year > 2010 && spouseDead ? in.dsue : 0.0);
        // The first period keeps priorCredit empty, so its cell is blank. Later periods show the
        // running total even when it is zero.
        if (!r.periods.empty()) p.priorCredit = static_cast<double>(creditSoFar);
        const long double available = p.maxCredit - creditSoFar;
        // Less than a dollar of room counts as none. For example, a maximum of 345,800 less
        // 345,799.50 already used leaves 0.50, which becomes 0.
        p.availableCredit = available >= 1 ? static_cast<double>(available) : 0.0;
        p.creditAllowable = p.availableCredit >= p.periodTax ? p.periodTax : p.availableCredit;
        p.taxPayable = p.periodTax - p.creditAllowable;
        // The tax on the cumulative gifts less what this period actually paid. When nothing was
        // payable, it equals cumulativeTax.
        p.taxLessPayable = p.cumulativeTax - p.taxPayable;
        // Inverting the schedule at that tax gives the cumulative gifts that would carry it. What
        // lies above that amount is the part of this period's gifts that bore tax.
        p.giftsLessPeriod = RoundHalfUp(InverseTentativeTax(p.taxLessPayable, TY));
        // When nothing was payable, this comes out at or near zero and can dip below it. The
        // estate worksheet shows such values as 0.
        p.taxedGifts = p.cumulativeGifts - p.giftsLessPeriod;
        r.taxPayable += p.taxPayable;
        r.creditUsed += p.creditAllowable;
        r.cumulativeTaxed += p.taxedGifts;
        // The next period's availableCredit subtracts this running total from its own maximum.
        creditSoFar += p.creditAllowable;
        r.periods.push_back(p);
    }
    r.cumulativeGifts = static_cast<double>(cumulative);
    // This runs last because it reads the finished periods and cumulativeGifts.
    r.additionalTaxFree = AdditionalTaxFreeGifts(in, r);
    return r;
}

// Finds how much more can be given in TY with no gift tax. A is TY's credit, F is the tax already
// reckoned and U is the credit already used, so A - U is the credit still free.
double AdditionalTaxFreeGifts(const PriorGiftsInput& in, const PriorGiftsResults& ws) {
    const int TY = in.transferYear;
    long double credit = 0;  // A: the credit of TY, with the spouse's unused exclusion
    bool builtIn = false;
    // The built-in credit is used only for TY 2011 or 2012. Any other TY falls to the published
    // amounts.
    for (const auto& [year, amount] : kTransferYearCredit)
        if (year == TY) {
            credit = static_cast<long double>(amount);
            builtIn = true;
        }
    // With the built-in credit, the DSUE share needs the spouse to have died by TY. With a
    // published credit, the share is always added, and a missing published year leaves only that
    // share.
    if (builtIn) {
        if (TY >= in.spouseDeathYear) credit += DsueShare(TY) * in.dsue;
    } else {
        const auto it = in.published.find(TY);
        credit = (it == in.published.end() ? 0.0L : static_cast<long double>(it->second.unifiedCredit)) +
                 DsueShare(TY) * in.dsue;
    }
    // The tax already reckoned on the gifts so far: on the pre-1977 gifts alone when no later period
    // has any (they count in the cumulative total as much as any period's gifts).
    const long double F = ws.periods.empty() ? static_cast<long double>(Round(ws.pre77Tax, 0))
                                             : static_cast<long double>(ws.periods.back().cumulativeTax);
    // credit - U is the credit still free once the credit used by the earlier periods is taken
    // off.
    const long double U = ws.creditUsed;
    const long double cumulative = ws.cumulativeGifts;

    // Cumulative gifts of e leave no tax when the tax on e, less the tax already reckoned and the
    // credit still unused, comes to less than half a dollar. The amounts tried are whole dollars
    // from 6,000,000 plus the DSUE above the gifts so far; the schedule's inverse finds the last one
    // that leaves no tax, and a few single steps make sure of it (in a year whose exclusion passes
    // 6,000,000 the search goes upward from there, where tax-free room remains).
    const long double start = 6'000'000.0L + in.dsue + cumulative;
    // Adding 0.5 and truncating toward zero gives a value at or below 0 exactly when the tax on e
    // exceeds F plus the free credit by less than 0.5. For example, an excess of 0.4 gives
    // trunc(0.9) = 0 and is tax-free, while 0.6 gives trunc(1.1) = 1 and is not.
    const auto noTaxLeft = [&](long double e) {
        return std::trunc(static_cast<long double>(CurrentLawTentativeTax(static_cast<double>(e), TY)) - F -
                          (credit - U) + 0.5L) < 0.005L;
    };
    // The amount whose tax equals F plus the free credit plus half a dollar. This is the estimate
    // the single steps then check.
    const long double crossing = InverseTentativeTax(static_cast<double>(F + (credit - U) + 0.5L), TY);
    // Stepping from start by a whole number of dollars keeps start's cents in e. For example,
    // start 6,000,000.25 and crossing 7,200,000.90 give e = 7,200,000.25.
    long double e = start + std::floor(crossing - start);
    // The search first steps down until e leaves no tax, then steps up while e + 1 still leaves
    // none. Each walk is limited to 64 steps.
    for (int step = 0; step < 64 && !noTaxLeft(e); ++step) e -= 1;
    for (int step = 0; step < 64 && noTaxLeft(e + 1); ++step) e += 1;
    // If 64 steps down find no tax-free amount, the room is 0.
    if (!noTaxLeft(e)) return 0;  // tax is due on the gifts already made
    // The room keeps a dollar below the last tax-free total and takes off the gifts already made.
    // For example, e = 7,200,000 with cumulative gifts of 2,000,000 gives 5,199,999, and a
    // negative result gives 0.
    return static_cast<double>(std::max(0.0L, e - 1 - cumulative));
}

// Builds a grid of 15 columns: four heading lines, a pre-1977 row, one row per period and a totals
// row.
std::vector<std::vector<std::string>> GiftTaxWorksheet(const PriorGiftsInput& in, const PriorGiftsResults& r) {
    const std::string rates = "(" + std::to_string(in.transferYear) + " Rates)";
    const std::vector<std::vector<std::string>> headings = {
        {"Period", "", "", ""},
        {"Taxable", "Gifts for", "Current", "Period"},
        {"Taxable", "Gifts for", "Prior", "Periods"},
        {"Cumulative", "Taxable", "Gifts for", "All Periods"},
        {"Tax on", "Prior", "Gifts", rates},
        {"Tax on", "Cumulative", "Gifts", rates},
        {"Tax on", "Gifts for", "Current", "Period"},
        {"DSUE from ", "Predeceased", "Spouse", ""},
        {"Basic Exclusion", "for", "Year of Gift", ""},
        {"Applicable", "Exclusion", "Amount", ""},
        {"Maximum Unified", "Credit Available", "for Period", rates},
        {"Unified Credit", "Allowable", "in Prior", "Periods"},
        {"Available", "Credit in", "Current", "Period"},
        {"Credit", "Allowable", "", ""},
        {"Gift Tax", "Payable", "", ""},
    };
    // Each heading is written as a column of four words, so the loop turns it across the first
    // four rows.
    std::vector<std::vector<std::string>> rows(4, std::vector<std::string>(15));
    for (std::size_t col = 0; col < headings.size(); ++col)
        for (std::size_t line = 0; line < 4; ++line) rows[line][col] = headings[col][line];
    // The pre-1977 row fills only the gifts, cumulative gifts and cumulative tax columns. Dashes
    // fill the columns for prior gifts and prior tax.
    rows.push_back({"Pre 1977", Dollars(in.pre77Gifts), "----------------", Indented(in.pre77Gifts),
                    "-----------------", "      " + WholeDollars(r.pre77Tax), "", "", "", "", "", "", "", "", ""});
    for (const GiftPeriod& p : r.periods)
        rows.push_back({std::to_string(p.year), Dollars(p.gifts), Dollars(p.priorGifts), Indented(p.cumulativeGifts),
                        Indented(p.priorTax), Indented(p.cumulativeTax), Indented(p.periodTax),
                        p.dsue ? Indented(*p.dsue) : "", Indented(p.basicExclusion), Indented(p.applicableExclusion),
                        Indented(p.maxCredit), p.priorCredit ? Indented(*p.priorCredit) : "",
                        Indented(p.availableCredit), Indented(p.creditAllowable), Indented(p.taxPayable)});
    // The totals sit under the credit allowable (13) and tax payable (14) columns, with the label
    // just before them in column 12.
    std::vector<std::string> totals(15);
    totals[12] = "TOTALS";
    totals[13] = Indented(r.creditUsed);
    totals[14] = Indented(r.taxPayable);
    rows.push_back(std::move(totals));
    return rows;
}

// Column 0 holds the lettered labels, column 1 the pre-1977 figures and column k + 2 period k.
// Three total lines follow the lettered rows in column 0.
std::vector<std::vector<std::string>> EstateTaxWorksheet(const PriorGiftsInput& in, const PriorGiftsResults& r) {
    // The array length is kEstateWorksheetRows, and the labels run (a) to (r) in row order.
    static const char* const kLabels[kEstateWorksheetRows] = {
        "(a) Tax Period",
        "(b) Taxable Gifts for Applicable Period",
        "(c) Taxable Gifts for Prior Periods",
        "(d) Cumulative Taxable Gifts for All Periods",
        "(e) Tax at Date of Death Rates for Prior Gifts",
        "(f) Tax at Date of Death Rates for Cumulative Gifts",
        "(g) Tax at Date of Death Rates in Applicable Period",
        "(h) Total DSUE Applied from Prior Periods and Applicable Period",
        "(i) Basic Exclusion for Applicable Period",
        "(j) Basic Exclusion Plus DSUE",
        "(k) Maximum Applicable Credit Amount",
        "(l) Applicable Credit Used in Prior Periods",
        "(m) Available Credit in Applicable Period",
        "(n) Credit Allowable",
        "(o) Tax Paid or Payable at Date of Death Rates for Applicable Period",
        "(p) Tax on Cumulative Gifts Less Tax for Applicable Period",
        "(q) Cumulative Taxable Gifts Less Gifts in Applicable Period",
        "(r) Gifts in Applicable Period on Which Tax Was Payable",
    };
    // One label column, one pre-1977 column, and one column per period.
    const std::size_t columns = 2 + r.periods.size();
    std::vector<std::vector<std::string>> rows(kEstateWorksheetRows + 3, std::vector<std::string>(columns));
    for (int k = 0; k < kEstateWorksheetRows; ++k) rows[k][0] = kLabels[k];
    rows[kEstateWorksheetRows][0] = "Total Gift Taxes Payable on Post-'76 Gifts = " + WholeDollars(r.taxPayable);
    rows[kEstateWorksheetRows + 1][0] =
        "Cumulative Lifetime Gifts On Which Tax Was Payable = " + WholeDollars(r.cumulativeTaxed);
    rows[kEstateWorksheetRows + 2][0] = "Total Unified Credit Used by Lifetime Gifts = " + WholeDollars(r.creditUsed);
    rows[0][1] = "Pre 1977";
    // The pre-1977 column fills only rows (a), (b), (d) and (f).
    rows[1][1] = rows[3][1] = Dollars(in.pre77Gifts);
    rows[5][1] = Dollars(r.pre77Tax);
    for (std::size_t k = 0; k < r.periods.size(); ++k) {
        const GiftPeriod& p = r.periods[k];
        const std::string cells[kEstateWorksheetRows] = {
            std::to_string(p.year),
            Dollars(p.gifts),
            Dollars(p.priorGifts),
            Dollars(p.cumulativeGifts),
            Dollars(p.priorTax),
            Dollars(p.cumulativeTax),
            Dollars(p.periodTax),
            p.dsue ? Dollars(*p.dsue) : "",
            Dollars(p.basicExclusion),
            Dollars(p.applicableExclusion),
            Dollars(p.maxCredit),
            p.priorCredit ? Dollars(*p.priorCredit) : "",
            Dollars(p.availableCredit),
            Dollars(p.creditAllowable),
            Dollars(p.taxPayable),
            Dollars(p.taxLessPayable),
            Dollars(p.giftsLessPeriod),
            Dollars(std::max(0.0, p.taxedGifts)),
        };
        // Each period's values go down its own column, in the same order as the labels.
        for (int line = 0; line < kEstateWorksheetRows; ++line) rows[line][k + 2] = cells[line];
    }
    return rows;
}

// Each block copies the lettered lines only, not the three total lines, with the label first.
// Columns past the worksheet's end come out blank. For example, 7 columns (labels, pre-1977 and
// five periods) give block 1 with columns 1 to 5, then block 2 with column 6 and four blanks. The
// loop stops at k = 3 because 11 is not below 7. An empty worksheet gives no blocks.
std::vector<std::vector<std::string>> EstateWorksheetBlocks(const std::vector<std::vector<std::string>>& worksheet) {
    constexpr int kPeriodsPerBlock = 5;
    const int columns = worksheet.empty() ? 0 : static_cast<int>(worksheet.front().size());
    std::vector<std::vector<std::string>> blocks;
    // Block k holds the labels and columns 5k - 4 to 5k: the pre-1977 column and four periods first.
    for (int k = 1; kPeriodsPerBlock * k - 4 < columns; ++k)
        for (int line = 0; line < kEstateWorksheetRows && line < static_cast<int>(worksheet.size()); ++line) {
            std::vector<std::string> row{worksheet[line][0]};
            for (int col = kPeriodsPerBlock * k - 4; col <= kPeriodsPerBlock * k; ++col)
                row.push_back(col < columns ? worksheet[line][col] : std::string());
            blocks.push_back(std::move(row));
        }
    return blocks;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kTransferYear = "Transfer_year_string";
constexpr const char* kPre77 = "pre77giftsstring";
constexpr const char* kSpouseYear = "Spousal_death_year";
constexpr const char* kDsue = "Spousal_exclusion";
constexpr const char* kPages = "TabbedNotebook1";
constexpr const char* kGiftGrid = "GiftGrid";
constexpr const char* kEstateGrid = "estategrid";
constexpr const char* kEstateBlocks = "estatereportgrid";
constexpr const char* kPrintMenu = "PrintPopup";
constexpr const char* kGiftReport = "priorgiftsgift";
constexpr const char* kEstateReport = "priorgiftsestate";
// Page 0 is the input page. These are the two worksheet pages.
constexpr int kGiftPage = 1;
constexpr int kEstatePage = 2;
constexpr int kLastOriginalPeriod = 2019;  // the case file's fixed values end with this year's gifts
constexpr int kYearsPerRow = 5;

constexpr const char* kTransferYearTooEarly = "Year of death or gift must be 2011 or later";
constexpr const char* kTransferYearTooLate = "Year of death or gift may not be later than the current year";
constexpr const char* kSpouseTooLate = "Year of death of spouse may not be later than gift or death year";
constexpr const char* kWrongFile = "Wrong input for prior gift calculator!";

// Years before 2000 use two digits: 1977 gives year77string, and 2005 gives year2005string.
std::string YearField(int year) {
    return "year" + (year < 2000 ? std::to_string(year - 1900) : std::to_string(year)) + "string";
}

}  // namespace

// Builds the controls, the case-file layout and the event wiring. FormCreate then fills the year
// lists and sets which gift fields can be seen and edited.
TPriorgifts::TPriorgifts() : CalculatorForm("TPriorgifts", "Prior gifts", 180) {
    firstInput = kTransferYear;
    addFrame("Prior Gifts Calculator", {{"SpeedButton1", form::FrameAction::Open, "Open File"},
                                        {"SpeedButton2", form::FrameAction::Save, "Save File"},
                                        {"SpeedButton3", form::FrameAction::Calculator, "Calculator"},
                                        {"SpeedButton4", form::FrameAction::Preview, "Print"}});
    // The print menu stays hidden until SpeedButton4 or Print1 shows it, and printWorksheet hides
    // it again.
    form::Control printMenu = form::Panel(kPrintMenu);
    printMenu.visible = false;
    add(std::move(printMenu));
    add(form::Button("GiftTaxWorksheet1", "Gift Tax Worksheet", kPrintMenu));
    form::Control estateItem = form::Button("EstateTaxWorksheet1", "Estate Tax Worksheet", kPrintMenu);
    estateItem.sameRow = true;
    add(std::move(estateItem));

    add(form::Pages(kPages));
    add(form::Page("EnterPriorGifts", "Enter Prior Gifts", kPages));
    add(form::Page("GiftTaxWorksheet", "Gift Tax Worksheet", kPages));
    add(form::Page("EstateTaxWorksheet", "Estate Tax Worksheet", kPages));

    // The year list starts empty, and FormCreate fills it.
    form::Control year = form::Combo(kTransferYear, "Year of death or gift", "EnterPriorGifts", {});
    year.helpContext = 201;
    add(std::move(year));
    form::Control pre77 = form::MoneyEdit(kPre77, "Pre-1977 Gifts", "EnterPriorGifts");
    pre77.text = "$0";
    pre77.helpContext = 181;
    add(std::move(pre77));
    add(form::Panel("yearspanel", "EnterPriorGifts"));
    for (int y = kFirstGiftPeriod; y <= kLastGiftPeriod; ++y) {
        form::Control gift = form::MoneyEdit(YearField(y), std::to_string(y), "yearspanel");
        gift.text = "$0";
        gift.helpContext = 187;
        // A new row of gift fields starts at every fifth year counted from kFirstGiftPeriod.
        gift.sameRow = (y - kFirstGiftPeriod) % kYearsPerRow != 0;
        add(std::move(gift));
    }
    form::Control spouseYear = form::DropDown(kSpouseYear, "Year of Spousal Death", "EnterPriorGifts", {});
    spouseYear.helpContext = 203;
    add(std::move(spouseYear));
    form::Control dsue = form::Edit(kDsue, "Unused Spouses Exclusion", "EnterPriorGifts", 0, 177);
    dsue.text = "$0";
    add(std::move(dsue));
    add(form::Button("BitBtn1", "Clear", "EnterPriorGifts"));
    form::Control calc = form::Button(calcButton, calculateCaption, "EnterPriorGifts");
    // The button is never shown. Its click runs from TabbedNotebook1Change and from calculate().
    calc.visible = false;
    add(std::move(calc));

    form::Control gift = form::Grid(kGiftGrid, "GiftTaxWorksheet");
    gift.fixedRows = 4;
    gift.fontColour = form::colour::Navy;
    gift.colWidths = {100, 140, 140, 140, 140, 140, 140, 120, 120, 120, 140, 140, 140, 140, 140};
    gift.rowsShown = 16;  // the pre-1977 row, a dozen periods and the totals before it scrolls
    add(std::move(gift));
    form::Control estate = form::Grid(kEstateGrid, "EstateTaxWorksheet");
    estate.fixedRows = 0;
    estate.fixedCols = 1;
    estate.fontColour = form::colour::Navy;
    estate.colWidths = {500, 80};
    estate.rowsShown = kEstateWorksheetRows + 3;  // every lettered row and the three totals
    add(std::move(estate));
    // The estate worksheet in the blocks its report prints; never shown.
    form::Control blocks = form::Grid(kEstateBlocks);
    blocks.visible = false;
    add(std::move(blocks));

    caseFile = {
        .extension = "pri",
        .filter = "prior|*pri",
        .code = 1756,
        .width = form::CaseWidth::Double,
        .wrongCodeMessage = kWrongFile,
    };
    // The DSUE is saved from dsue_ rather than from the field's text. Loading sets both dsue_ and
    // the text.
    caseFile.fields = {
        form::WholeNumberField(*this, kTransferYear),
        form::MoneyField(*this, kPre77),
        {[this] { return dsue_; },
         [this](double v) {
             dsue_ = v;
             setText(kDsue, FormatCurrency(v));
         }},
        {[this] { return static_cast<double>(intOf(kSpouseYear)); },
         [this](double v) {
             // A year the list does not hold leaves the list as it was.
             const auto& items = (*this)[kSpouseYear].items;
             // The saved year is matched as text against the list items, as FormatGeneral writes
             // it.
             const auto it = std::find(items.begin(), items.end(), FormatGeneral(v));
             if (it != items.end()) setItemIndex(kSpouseYear, static_cast<int>(it - items.begin()));
         }},
    };
    // Gifts of years after the transfer year are not part of the case (their fields are disabled and
    // the calculation passes them by): they are saved as 0.
    const auto giftOfYear = [this](int y) {
        form::CaseField f = form::MoneyField(*this, YearField(y));
        f.get = [this, y] {
            const std::string& transfer = (*this)[kTransferYear].text;
            // A blank transfer year saves every year's amount as entered.
            return form::IsBlank(transfer) || y <= StrToFloat(transfer) ? amount(YearField(y)) : 0.0;
        };
        return f;
    };
    for (int y = kFirstGiftPeriod; y <= kLastOriginalPeriod; ++y) caseFile.fields.push_back(giftOfYear(y));
    // Later years follow the original 48 values: the last year held, then the gifts from 2020 to it.
    // Files written before 2020 (and by the original layout) end after the 48 and open with no later gifts.
    form::CaseFileTail tail;
    // One marker value plus one value for each year from 2020 to kLastGiftPeriod.
    tail.maxValues = 1 + kLastGiftPeriod - kLastOriginalPeriod;
    // While the current year is 2019 or earlier, the tail writes nothing. Otherwise it writes the
    // last year, then the gifts from 2020 to it. For example, a current year of 2023 writes 2023
    // and then the gifts of 2020 to 2023.
    tail.get = [this, giftOfYear] {
        std::vector<double> values;
        const int last = std::min(thisYear(), kLastGiftPeriod);
        if (last <= kLastOriginalPeriod) return values;
        values.push_back(last);
        for (int y = kLastOriginalPeriod + 1; y <= last; ++y) values.push_back(giftOfYear(y).get());
        return values;
    };
    // The values are checked before anything is changed. The returned action then sets the later
    // years.
    tail.read = [this](const std::vector<double>& found) -> std::function<void()> {
        int last = kLastOriginalPeriod;
        if (!found.empty()) {
            const double marker = found.front();
            // The marker must be a whole year after 2019 and no later than kLastGiftPeriod.
            if (marker != std::floor(marker) || marker <= kLastOriginalPeriod || marker > kLastGiftPeriod)
                throw RuntimeError(kWrongFile);
            last = static_cast<int>(marker);
            // A marker of 2023 needs four gift values after it. Fewer raise ReadBeyondEndOfFile.
            if (static_cast<int>(found.size()) - 1 < last - kLastOriginalPeriod) throw ReadBeyondEndOfFile();
        }
        return [this, found, last] {
            for (int y = kLastOriginalPeriod + 1; y <= kLastGiftPeriod; ++y)
                setAmount(YearField(y), y <= last ? found[static_cast<std::size_t>(y - kLastOriginalPeriod)] : 0.0);
        };
    };
    caseFile.tail = std::move(tail);
    reportTemplate = kGiftReport;
    // The gift grid and the hidden block grid feed the reports' two data sets.
    reportDataSets = {{"frxUserDataSet1", kGiftGrid}, {"frxUserDataSet2", kEstateBlocks}};

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn1Click", [this] { BitBtn1Click(); });
    on(std::string(kPages) + "Change", [this] { TabbedNotebook1Change(); });
    on(std::string(kTransferYear) + "Exit", [this] { Transfer_year_stringExit(); });
    on(std::string(kSpouseYear) + "Exit", [this] { Spousal_death_yearExit(); });
    on(std::string(kDsue) + "Exit", [this] { Spousal_exclusionExit(); });
    // The first two years are put in the currency form whenever they are left, typed into or not.
    for (int y : {1977, 1978})
        on(YearField(y) + "Exit", [this, y] { setAmount(YearField(y), StrToFloat(form::StripMoney((*this)[YearField(y)].text))); });
    on("SpeedButton4Click", [this] { showPrintMenu(); });
    on("Print1Click", [this] { showPrintMenu(); });
    on("GiftTaxWorksheet1Click", [this] { printWorksheet(kGiftReport); });
    on("EstateTaxWorksheet1Click", [this] { printWorksheet(kEstateReport); });
    for (const char* name : {kTransferYear, kPre77, kSpouseYear, kDsue})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    for (int y = kFirstGiftPeriod; y <= kLastGiftPeriod; ++y)
        on(YearField(y) + "Change", [this] { MarkResultsStale(); });
}

int TPriorgifts::thisYear() const { return services().today().year; }

void TPriorgifts::FormCreate() {
    // The transfer-year list runs from kFirstTransferYear at least to that same year, even if the
    // clock reads earlier.
    const int now = std::max(thisYear(), kFirstTransferYear);
    SetYearItems(*this, kTransferYear, kFirstTransferYear, now);
    setText(kTransferYear, std::to_string(thisYear()));
    SetYearItems(*this, kSpouseYear, kFirstSpouseDeathYear, now);
    // Index 0 is kFirstSpouseDeathYear, the first year in the list.
    setItemIndex(kSpouseYear, 0);
    // Gifts cannot have been made in years still to come.
    for (int y = kFirstGiftPeriod; y <= kLastGiftPeriod; ++y) (*this)[YearField(y)].visible = y <= thisYear();
    applyTransferYear(thisYear());
    setFocus(kTransferYear);
}

void TPriorgifts::applyTransferYear(int transferYear) {
    // This changes only whether a field is enabled. Whether it is visible was set in FormCreate.
    for (int y = kFirstGiftPeriod; y <= kLastGiftPeriod; ++y) (*this)[YearField(y)].enabled = y <= transferYear;
}

// A valid year re-enables the gift fields up to it. An invalid one keeps focus on the field.
void TPriorgifts::Transfer_year_stringExit() {
    const int year = intOf(kTransferYear);
    if (year < kFirstTransferYear) {
        error(kTransferYearTooEarly);
        setFocus(kTransferYear);
    } else if (year > thisYear()) {
        error(kTransferYearTooLate);
        setFocus(kTransferYear);
    } else {
        applyTransferYear(year);
    }
}

void TPriorgifts::Spousal_death_yearExit() {
    if (intOf(kTransferYear) < intOf(kSpouseYear)) {
        error(kSpouseTooLate);
        setFocus(kSpouseYear);
    }
}

// A text of exactly "$0" puts the stored dsue_ back instead of storing zero.
void TPriorgifts::Spousal_exclusionExit() {
    const std::string& text = (*this)[kDsue].text;
    if (text == "$0") {
        setText(kDsue, FormatCurrency(dsue_));
        return;
    }
    double value = StrToFloat(form::StripMoney(text));
    constexpr double kExclusion2011 = 5'000'000;
    const int spouseYear = intOf(kSpouseYear);
    // For the first spouse-death year the cap is 5,000,000. For later years, a value over
    // 5,000,000 is capped at that year's published exemptionEquivalent if one is found. For
    // example, 7,000,000 against an exemption of 5,500,000 becomes 5,500,000.
    if (spouseYear == kFirstSpouseDeathYear && value > kExclusion2011) {
        error("May not exceed $5,000,000!");
        value = kExclusion2011;
    } else if (spouseYear > kFirstSpouseDeathYear && value > kExclusion2011) {
        // No spouse can leave more unused exclusion than the exclusion of the year of death.
        if (const std::optional<YearAmounts> spouses = exclusions_.get(spouseYear);
            spouses && value > spouses->exemptionEquivalent) {
            error("May not exceed " + WholeDollars(spouses->exemptionEquivalent));
            value = spouses->exemptionEquivalent;
        }
    }
    dsue_ = value;
    setText(kDsue, FormatCurrency(dsue_));
}

void TPriorgifts::BitBtn1Click() {
    // Clearing zeroes the pre-1977 gifts, every year's gifts and the DSUE text, and leaves the
    // year choices as they are.
    setAmount(kPre77, 0);
    for (int y = kFirstGiftPeriod; y <= kLastGiftPeriod; ++y) setAmount(YearField(y), 0);
    setText(kDsue, FormatCurrency(0));
    setFocus(kTransferYear);
}

// A refused input or a missing published year leaves the results stale, so this returns false.
bool TPriorgifts::calculate() {
    fire(calcButton + "Click");
    return resultsCurrent();
}

// Checks the inputs in order and stops at the first refusal. It then fetches the published amounts
// before calculating.
void TPriorgifts::calcbuttonClick() {
    PriorGiftsInput in;
    in.transferYear = intOf(kTransferYear);
    if (in.transferYear < kFirstTransferYear) return (void)refuse(kTransferYear, kTransferYearTooEarly);
    if (in.transferYear > thisYear()) return (void)refuse(kTransferYear, kTransferYearTooLate);
    // The DSUE is read back from the field's text here, which overrides dsue_.
    dsue_ = StrToFloat(form::StripMoney((*this)[kDsue].text));
    setText(kDsue, FormatCurrency(dsue_));
    in.dsue = dsue_;
    in.spouseDeathYear = intOf(kSpouseYear);
    if (in.transferYear < in.spouseDeathYear) return (void)refuse(kSpouseYear, kSpouseTooLate);
    in.pre77Gifts = amount(kPre77);
    if (in.pre77Gifts < 0) return (void)refuse(kPre77, kEnterZeroOrMore);
    if (in.dsue < 0) return (void)refuse(kDsue, kEnterZeroOrMore);
    // Only years up to TY are read, so later fields are ignored whatever they hold. Zero gifts are
    // left out of in.gifts.
    for (int y = kFirstGiftPeriod; y <= in.transferYear; ++y) {
        const double gifts = amount(YearField(y));
        if (gifts < 0) return (void)refuse(YearField(y), kEnterZeroOrMore);
        if (gifts > 0) in.gifts[y] = gifts;
    }
    for (int year : PublishedYearsNeeded(in)) {
        const std::optional<YearAmounts> published = exclusions_.get(year);
        // A year with no published amounts stops the calculation without results and sends the
        // focus back to the year.
        if (!published) return (void)setFocus(kTransferYear);
        in.published[year] = *published;
    }

    const PriorGiftsResults r = PriorGifts(in);
    // Amounts beyond any real estate overflow; the worksheets never show one.
    for (double v : {r.cumulativeGifts, r.cumulativeTaxed, r.taxPayable, r.creditUsed, r.additionalTaxFree}) Checked(v);
    const auto show = [this](const char* grid, std::vector<std::vector<std::string>> cells) {
        form::Control& g = (*this)[grid];
        g.cells = std::move(cells);
        // Raising the revision marks the grid's cells as replaced.
        ++g.revision;
    };
    std::vector<std::vector<std::string>> estate = EstateTaxWorksheet(in, r);
    // The blocks are built from the estate grid before it is moved into its own control.
    show(kEstateBlocks, EstateWorksheetBlocks(estate));
    show(kEstateGrid, std::move(estate));
    show(kGiftGrid, GiftTaxWorksheet(in, r));
    results_ = r;
    calculated_ = in;
    // The stored input and results back calculate() and reportValues.
    MarkResultsCurrent();
    // The message about additional tax-free gifts appears only when the gift worksheet page is
    // open.
    if ((*this)[kPages].pageIndex == kGiftPage)
        information("Additional taxable gifts of " + WholeDollars(r.additionalTaxFree) + " can be made in " +
                    (*this)[kTransferYear].text + " without incurring gift tax");
}

// Every change of page recalculates. The report follows the worksheet that is open.
void TPriorgifts::TabbedNotebook1Change() {
    const int page = (*this)[kPages].pageIndex;
    if (page == kGiftPage) reportTemplate = kGiftReport;
    if (page == kEstatePage) reportTemplate = kEstateReport;
    calcbuttonClick();
    // The input page is for changing the gifts: saving and printing are for the worksheets.
    if (page == 0) MarkResultsStale();
    if (page == kGiftPage) setFocus(kGiftGrid);
}

void TPriorgifts::showPrintMenu() { (*this)[kPrintMenu].visible = true; }

void TPriorgifts::printWorksheet(const std::string& reportName) {
    (*this)[kPrintMenu].visible = false;
    reportTemplate = reportName;
    // The preview runs only when calculation succeeds.
    if (calculate()) PreviewReport();
}

// A loaded transfer year re-enables the gift fields up to it.
void TPriorgifts::afterCaseFileOpened() { applyTransferYear(intOf(kTransferYear)); }

void TPriorgifts::reportValues(form::ReportValues& v) {
    v.fields({{"year", kTransferYear}, {"pre77gifts", kPre77}, {"DSUE", kDsue}});
    // With no DSUE, the spouse's year reads N/A. With no results yet, every amount reads as zero.
    v.set("spousaldeath", dsue_ > 0 ? (*this)[kSpouseYear].text : "N/A");
    const PriorGiftsResults r = results_.value_or(PriorGiftsResults{});
    v.set("taxfreeamt", WholeDollars(r.additionalTaxFree))
        .set("gift_tax_payable", WholeDollars(r.taxPayable))
        .set("cumulative", WholeDollars(r.cumulativeTaxed))
        .set("unifiedcreditused", WholeDollars(r.creditUsed));
}

ARVALE_REGISTER_WINDOW(TPriorgifts, "PriorGiftCalculator1");

}  // namespace arvale::calculators
