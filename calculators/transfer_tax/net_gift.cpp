/*
 * Computes the gift tax on an ordinary gift and on a net gift, where the donee pays the tax, and
 * runs the window that shows the two side by side. OrdinaryGift builds the first column.
 * NetGiftTax searches for the tax that equals the tax on the gift reduced by that same tax, taking
 * the prior-gift tax and the credit from the ordinary column, and NetGift builds the second column
 * from it. GiftTaxForm holds the inputs, checks, result rows and report fields shared with the
 * net, net window; TForm9 adds only its case file and Calculate. kRows, Values and the report
 * numbering all depend on one eight-row order.
 */
#include "calculators/transfer_tax/net_gift.h"

#include <algorithm>
#include <utility>

#include "calculators/transfer_tax/transfer_tax_form.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/groups.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

constexpr long double kTopRate = 0.40L;

}  // namespace

GiftColumn OrdinaryGift(const GiftInput& in) {
    const int Y = in.year;
    GiftColumn c;
    c.taxableGift = in.gift;
    c.base = in.gift + in.priorGifts;
    c.tentativeTax = CurrentLawTentativeTax(c.base, Y);
    c.priorTax = CurrentLawTentativeTax(in.priorGifts, Y);
    c.grossTax = static_cast<double>(static_cast<long double>(c.tentativeTax) - c.priorTax);
    // A credit used beyond what the year allows leaves no credit, not a negative one that adds tax.
    const long double available = kTopRate * in.dsue + in.amounts.unifiedCredit - in.creditUsed;
    // The upper bound is the gross tax floored at zero, so clamp always gets its bounds in order.
    // For example, 400,000 available against a gross tax of 300,000 allows 300,000 and leaves a
    // net tax of 0.
    c.credit = static_cast<double>(std::clamp(available, 0.0L, static_cast<long double>(std::max(0.0, c.grossTax))));
    c.netTax = static_cast<double>(static_cast<long double>(c.grossTax) - c.credit);
    c.received = in.gift;
    return c;
}

// The test is on the tax as the window shows it in whole dollars, so a net tax that formats to
// "$0" starts no search.
bool ShowsNoTax(double netTax) { return FormatCurrency(netTax, 0) == "$0"; }

long double NetGiftTax(const GiftInput& in, const GiftColumn& noNet, long double liabilityShare) {
    if (ShowsNoTax(noNet.netTax)) return 0;
    const long double whole = static_cast<long double>(in.gift) + in.priorGifts;
    const long double priorTax = noNet.priorTax, credit = noNet.credit;
    // Positive once N is at least the tax its own gift bears.
    const auto excess = [&](long double N) {
        const double base = static_cast<double>(whole - N * (1.0L + liabilityShare));
        return N - (static_cast<long double>(CurrentLawTentativeTax(base, in.year)) - priorTax - credit);
    };
    // hi is the ordinary gift's tax. As N grows the base only shrinks and the schedule never
    // falls, so T(G + P - N(1 + s)) - T(P) - A is at most T(G + P) - T(P) - A. That makes
    // excess(hi) never negative, and the root lies in [lo, hi].
    long double lo = 0, hi = std::max(0.0L, static_cast<long double>(noNet.grossTax) - credit);
    // excess(0) not negative means T(G + P) - T(P) - A is at most 0, so there is no tax to solve
    // for.
    if (!(excess(lo) < 0)) return 0;
    // 200 halvings take the interval below the spacing of long doubles at any amount a gift can have.
    for (int k = 0; k < 200 && hi - lo > 0; ++k) {
        const long double mid = lo + (hi - lo) / 2;
        // Once the midpoint rounds onto one end, the interval can be split no further.
        if (mid <= lo || mid >= hi) break;
        (excess(mid) < 0 ? lo : hi) = mid;
    }
    // hi always keeps a value at which excess is not negative, so the tax returned is at or just
    // above the root. Suppose the ordinary tax is 40 percent of the gift and the rate stays 40
    // percent over the whole range. Then N = 0.4(G - N) gives N = 0.4G / 1.4, so a 1,400,000 gift
    // bears 400,000 and leaves 1,000,000.
    return hi;
}

NetGiftResults NetGift(const GiftInput& in) {
    NetGiftResults r;
    r.noNet = OrdinaryGift(in);
    // With liabilityShare left at 0, the donee bears nothing beyond the tax itself.
    const long double N = NetGiftTax(in, r.noNet);

    GiftColumn& net = r.net;
    net.taxableGift = static_cast<double>(in.gift - N);
    net.base = static_cast<double>(in.gift + static_cast<long double>(in.priorGifts) - N);
    net.tentativeTax = CurrentLawTentativeTax(net.base, in.year);
    // The prior-gift tax and the credit pass over from the ordinary column unchanged; only the
    // base depends on N.
    net.priorTax = r.noNet.priorTax;
    net.grossTax = static_cast<double>(static_cast<long double>(net.tentativeTax) - net.priorTax);
    net.credit = r.noNet.credit;
    // The net tax is N itself rather than gross less credit recomputed here. At the root the two
    // agree to within the search's last interval.
    net.netTax = static_cast<double>(N);
    net.received = net.taxableGift;
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr int kFirstYear = kFirstFetchedGiftYear;
constexpr const char* kYear = "transfer_year_string";
constexpr const char* kGift = "taxable_gift";
constexpr const char* kPrior = "Prior_gifts";
constexpr const char* kCreditUsed = "credit_used";
constexpr const char* kDsue = "spouse_exclusion";
// These are the four money fields, used alike for the Change wiring, the refusal of negatives and
// Clear.
constexpr const char* kMoneyFields[] = {kGift, kPrior, kCreditUsed, kDsue};

constexpr const char* kYearTooLate = "Year of gift may not be greater than current year";
constexpr const char* kYearTooEarly = "Year of gift may not be earlier than 2013";
constexpr const char* kCreditTooHigh = "Unified credit entered exceeds credit allowed by Internal Revenue Code";

struct Row {
    const char* caption;
    const char* noNet;
    const char* net;
};
// The rows follow the field order of GiftColumn and of Values, and each row names its control in
// both columns.
constexpr Row kRows[] = {
    {"Taxable Gift (After tax)", "taxgiftnonet", "taxgiftnet"},
    {"Tentative Tax Base", "tenttaxbasenonet", "tenttaxbasenet"},
    {"Tentative Tax", "tenttaxnonet", "tenttaxnet"},
    {"Tentative Tax on Prior Gifts", "priortaxnonet", "priortaxnet"},
    {"Gross Gift Tax", "grosstaxnonet", "grosstaxnet"},
    {"Allowable Unified Credit", "allowablecreditnonet", "allowablecreditnet"},
    {"Net Gift Tax", "nettaxnonet", "nettaxnet"},
    {"Gift Received  by Donee", "doneereceivednonet", "doneereceivednet"},
};

// The order must match kRows, because writeColumn pairs the two by index.
std::vector<double> Values(const GiftColumn& c) {
    return {c.taxableGift, c.base, c.tentativeTax, c.priorTax, c.grossTax, c.credit, c.netTax, c.received};
}

}  // namespace

GiftTaxForm::GiftTaxForm(std::string className, std::string windowCaption, int helpTopic)
    : CalculatorForm(std::move(className), std::move(windowCaption), helpTopic) {}

void GiftTaxForm::addGiftInputs(const std::string& parent) {
    form::Control year = form::Combo(kYear, "Year of Gift", parent, {});
    year.helpContext = 182;
    add(std::move(year));
    // Each money field comes with its caption and help topic, added in tab order after the year.
    const std::pair<const char*, std::pair<const char*, int>> money[] = {
        {kGift, {"Taxable Gift (Before Tax)", 185}},
        {kPrior, {"Prior Taxable Gifts", 187}},
        {kCreditUsed, {"Unified Credit Used by Prior Gifts*", 189}},
        {kDsue, {"Deceased Spousal Unused Exclusion", 193}},
    };
    for (const auto& [name, labelAndHelp] : money) {
        form::Control field = form::MoneyEdit(name, labelAndHelp.first, parent);
        field.helpContext = labelAndHelp.second;
        add(std::move(field));
    }
    add(form::Label("creditnote", "*Use prior gift calculator to determine this value!", parent));
}

void GiftTaxForm::addResultColumns(const std::string& secondHeading, const std::string& doneeCaption, int doneeHelpNet) {
    addResultsBox();
    add(form::Group("nonetbox", "No Net Gift", "resultsbox"));
    form::Control net = form::Group("netbox", secondHeading, "resultsbox");
    net.sameRow = true;
    add(std::move(net));
    for (const Row& r : kRows) {
        // Only the donee row can take a caption from the caller and its own help topics. The net
        // column's results have no caption, since the row's caption shows once in the first
        // column.
        const bool donee = std::string(r.noNet) == "doneereceivednonet";
        add(form::Result(r.noNet, donee && !doneeCaption.empty() ? doneeCaption : r.caption, "nonetbox",
                         donee ? 200 : 198));
        add(form::Result(r.net, "", "netbox", donee ? doneeHelpNet : 198));
    }
}

void GiftTaxForm::wireGiftInputs() {
    on(std::string(kYear) + "Exit", [this] { transfer_year_stringExit(); });
    on(std::string(kDsue) + "Exit", [this] { spouse_exclusionExit(); });
    on(std::string(kYear) + "Change", [this] { MarkResultsStale(); });
    for (const char* name : kMoneyFields) on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    // Print previews the report of a fresh calculation.
    on("BitBtn3Click", [this] { calculateAndPreview(); });
    on("Print1Click", [this] { calculateAndPreview(); });
}

void GiftTaxForm::FormCreateYears() {
    const int thisYear = services().today().year;
    // The upper end is at least kFirstYear, so a clock set before that year still gives a one-year
    // list. The current year is preselected.
    SetYearItems(*this, kYear, kFirstYear, std::max(kFirstYear, thisYear));
    setText(kYear, std::to_string(thisYear));
}

void GiftTaxForm::transfer_year_stringExit() {
    const int year = intOf(kYear);
    if (year > services().today().year) {
        error(kYearTooLate);
        setFocus(kYear);
    } else if (year < kFirstYear) {
        error(kYearTooEarly);
        setFocus(kYear);
    }
}

void GiftTaxForm::spouse_exclusionExit() {
    const int year = intOf(kYear);
    if (year < kFirstYear || year > services().today().year) return;  // the year is refused on its own
    // The check needs the year's exclusion; offline and not yet known, Calculate will say so.
    if (!exclusions_.known(year) && !services().isOnline()) return;
    const std::optional<YearAmounts> published = exclusions_.get(year);
    if (!published) return;
    // The DSUE is capped at the year's exemption equivalent.
    if (amount(kDsue) > published->exemptionEquivalent) {
        error("May not exceed " + WholeDollars(published->exemptionEquivalent));
        setFocus(kDsue);
    }
}

std::optional<GiftInput> GiftTaxForm::readGiftInput() {
    GiftInput in;
    in.year = intOf(kYear);
    // refused both reports the field and yields the empty result, so each check stops Calculate
    // with a single return.
    const auto refused = [this](const char* field, const char* text) -> std::optional<GiftInput> {
        refuse(field, text);
        return std::nullopt;
    };
    // A case file or a typed year can bring what leaving the list refuses.
    if (in.year < kFirstYear) return refused(kYear, kYearTooEarly);
    if (in.year > services().today().year) return refused(kYear, kYearTooLate);
    // Every money field is checked for a negative value before the year's amounts are sought.
    for (const char* name : kMoneyFields)
        if (amount(name) < 0) return refused(name, kEnterZeroOrMore);
    in.gift = amount(kGift);
    in.priorGifts = amount(kPrior);
    in.creditUsed = amount(kCreditUsed);
    in.dsue = amount(kDsue);
    // The credit needs the published amounts. Without them Calculate stops, leaving the focus on
    // the year.
    const std::optional<YearAmounts> published = exclusions_.get(in.year);
    if (!published) {
        setFocus(kYear);
        return std::nullopt;
    }
    in.amounts = *published;
    return in;
}

void GiftTaxForm::finishCalculation(const GiftInput& in) {
    // A credit used beyond the year's is worth a word, but the calculation stands.
    if (in.creditUsed > in.amounts.unifiedCredit) {
        error(kCreditTooHigh);
        setFocus(kCreditUsed);
    } else {
        setFocus(firstInput);
    }
}

void GiftTaxForm::writeColumn(form::ResultWriter& out, const GiftColumn& column, bool second) {
    const std::vector<double> values = Values(column);
    // values and kRows both have eight entries; second chooses the net column's control names.
    for (std::size_t k = 0; k < values.size(); ++k)
        out.currency(second ? kRows[k].net : kRows[k].noNet, values[k], 0);
}

void GiftTaxForm::giftReportValues(form::ReportValues& v) {
    v.fields({{"year", kYear},
              {"taxablegift", kGift},
              {"priorgifts", kPrior},
              {"uconpriorgifts", kCreditUsed},
              {"dsue", kDsue}});
    // Report fields 1 to 8 take the first column and 9 to 16 the second, row by row.
    for (int k = 0; k < 8; ++k) {
        v.field(std::to_string(k + 1), kRows[k].noNet);
        v.field(std::to_string(k + 9), kRows[k].net);
    }
}

void GiftTaxForm::clearGiftAmounts() {
    // Only the money fields are zeroed; the year stays as it is.
    for (const char* name : kMoneyFields) setAmount(name, 0);
}

void GiftTaxForm::calculateAndPreview() {
    if (!resultsCurrent()) return;  // the button is disabled while the results are stale
    if (calculate()) PreviewReport();
}

// ---------------------------------------------------------------------------------------------------

TForm9::TForm9() : GiftTaxForm("TForm9", "Net Gifts", 179) {
    firstInput = kYear;
    addFrame("NET GIFTS",
             {{"BitBtn1", form::FrameAction::Open, "Open File"},
              {"BitBtn2", form::FrameAction::Save, "Save File"},
              {"BitBtn3", form::FrameAction::Preview, "Preview and Print File"},
              {"BitBtn6", form::FrameAction::Calculator, "Calculator"}});
    add(form::Group("assumptionsbox", "Assumptions"));
    addGiftInputs("assumptionsbox");
    addResultColumns("Net Gift", "", 200);
    addCalculateRow({.clear = "BitBtn5", .clearCaption = "Clear"});

    caseFile = {
        .extension = "net",
        .filter = "Net|*.net",
        .code = 2015,
        .width = form::CaseWidth::Double,
        .wrongCodeMessage = "Wrong input for net gift",
    };
    // The case file carries these five inputs in this order under code 2015, and the order is the
    // file's layout.
    caseFile.fields = {form::WholeNumberField(*this, kYear), form::MoneyField(*this, kGift),
                       form::MoneyField(*this, kPrior), form::MoneyField(*this, kCreditUsed),
                       form::MoneyField(*this, kDsue)};
    reportTemplate = "netgift";

    wireGiftInputs();
    on("FormCreate", [this] {
        FormCreateYears();
        setFocus(kYear);
    });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn5Click", [this] { clearGiftAmounts(); });
}

void TForm9::calcbuttonClick() {
    const std::optional<GiftInput> in = readGiftInput();
    if (!in) return;
    const NetGiftResults r = NetGift(*in);
    form::ResultWriter out(*this);
    writeColumn(out, r.noNet, false);
    writeColumn(out, r.net, true);
    out.commit();
    // The credit warning and the focus come only after the results are committed, so both columns
    // are shown even when the warning appears.
    finishCalculation(*in);
}

void TForm9::reportValues(form::ReportValues& v) { giftReportValues(v); }

ARVALE_REGISTER_WINDOW(TForm9, "NetGifts1");

}  // namespace arvale::calculators
