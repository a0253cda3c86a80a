/*
 * Computes the net, net gift, where the donee pays the gift tax and also bears the estate tax that
 * section 2035(b) adds if the donor dies within three years, and runs its window.
 * ThreeYearDeathFactor weights that estate tax by the chance of death in each of the next three
 * years, discounted at the given rate. NetNetGift passes 40 percent of the factor to NetGiftTax as
 * the liability share, so the tax and the liability are solved together. Tnetnetform adds a rate,
 * a donor age and a hidden mortality table to the shared gift inputs, and shows the liability as
 * one more row under both columns.
 */
#include "calculators/transfer_tax/net_net_gift.h"

#include <algorithm>
#include <cmath>

#include "calculators/transfer_tax/transfer_tax_form.h"
#include "core/numbers.h"
#include "rates/section7520.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

constexpr long double kEstateRate = 0.40L;

}  // namespace

double ThreeYearDeathFactor(const MortalityTable& table, int age, double i) {
    const long double v = Divide(1.0L, 1.0L + static_cast<long double>(i));
    const long double lx = table.lx(age);
    long double f = 0;
    for (int k = 0; k < 3; ++k) {
        const long double dies = static_cast<long double>(table.lx(age + k)) - table.lx(age + k + 1);
        // Each year adds the share of those alive at age who die in it, discounted to that year's
        // end and scaled by (1 + i/2) as for a death at mid-year. Take 100,000 alive, 1,000 dying
        // each year and i = 0.05. The discounts sum to 0.952381 + 0.907029 + 0.863838 = 2.723248,
        // and times 1.025 and 0.01 this rounds to 0.02791.
        f += Power(v, k + 1) * (1.0L + static_cast<long double>(i) / 2) * Divide(dies, lx);
    }
    // The factor is rounded to five places, and the liability share is built from the rounded
    // value.
    return Round(f, 5);
}

NetNetGiftResults NetNetGift(const GiftInput& in, const MortalityTable& table, int age, double i) {
    NetNetGiftResults r;
    r.noNet = OrdinaryGift(in);
    r.factor = ThreeYearDeathFactor(table, age, i);
    // The liability is 40 percent of the net gift tax, weighted by the factor; the tax and the
    // liability both come off the gift, and are solved for together.
    const long double share = kEstateRate * r.factor;
    const long double N = NetGiftTax(in, r.noNet, share);
    const long double L = share * N;

    GiftColumn& c = r.netNet;
    // Both N and L come off the gift, matching the base the search used.
    c.taxableGift = static_cast<double>(in.gift - N - L);
    c.base = static_cast<double>(in.gift + static_cast<long double>(in.priorGifts) - N - L);
    c.tentativeTax = CurrentLawTentativeTax(c.base, in.year);
    c.priorTax = r.noNet.priorTax;
    c.grossTax = static_cast<double>(static_cast<long double>(c.tentativeTax) - c.priorTax);
    c.credit = r.noNet.credit;
    // The net tax is recomputed here from the reduced base rather than taken as N.
    c.netTax = static_cast<double>(static_cast<long double>(c.grossTax) - c.credit);
    c.received = c.taxableGift;
    r.liability = static_cast<double>(L);
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kAge = "agestring";
constexpr const char* kRate = "interestrate";

// The options only place the mortality group in the assumptions box; the constructor hides it
// after adding it.
form::MortalityGroup::Options HiddenTables() {
    form::MortalityGroup::Options o;
    o.parent = "assumptionsbox";
    return o;
}

}  // namespace

Tnetnetform::Tnetnetform() : GiftTaxForm("Tnetnetform", "Net, Net Gifts", 195), mortality_(*this, HiddenTables()) {
    addFrame("NET, NET GIFTS*",
             {{"BitBtn1", form::FrameAction::Open, "Open File"},
              {"BitBtn2", form::FrameAction::Save, "Save File"},
              {"BitBtn3", form::FrameAction::Preview, "Preview and Print File"},
              {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
              {"BitBtn7", form::FrameAction::NearestAge, "Nearest Age Calculator"}});
    add(form::Label("headingnote", "*See help screen to understand more about net, net gifts"));
    add(form::Group("assumptionsbox", "Assumptions"));
    // The rate group comes first in the box, and the table code it reports is passed to the
    // mortality group to check.
    rates_.add({
        .parent = "assumptionsbox",
        .firstYear = kFirstFetchedGiftYear,
        .firstInputAfterRate = "transfer_year_string",
        .checkTable = [this](int code) { mortality_.checkTableForCode(code); },
    });
    addGiftInputs("assumptionsbox");
    form::Control age = form::Edit(kAge, "Age of Donor", "assumptionsbox", 3, 20);
    age.ageField = true;
    add(std::move(age));
    // The table follows the transaction month; the donor's valuation has no choice to offer.
    mortality_.add();
    (*this)["mortalitybox"].visible = false;

    addResultColumns("Net, Net Gift", "Net, Net Transfer", 196);
    // The no-net column's liability row is always written as "$0", while the net, net column shows
    // L.
    add(form::Result("no_gift_tax_liability", "Section 2035(b) Liability", "nonetbox", 199));
    add(form::Result("liability", "", "netbox", 197));
    addCalculateRow({.clear = "BitBtn5", .clearCaption = "Clear"});

    caseFile = {
        .extension = "ne2",
        .filter = "Ne2|*.ne2",
        .code = 2016,
        .width = form::CaseWidth::Double,
        .wrongCodeMessage = "Wrong input for net, net gift",
    };
    // The fields are the five gift inputs, the age and the rate, in file order. The rate is stored
    // as a fraction and shown as a percent to one decimal.
    caseFile.fields = {form::WholeNumberField(*this, "transfer_year_string"),
                       form::MoneyField(*this, "taxable_gift"),
                       form::MoneyField(*this, "Prior_gifts"),
                       form::MoneyField(*this, "credit_used"),
                       form::MoneyField(*this, "spouse_exclusion"),
                       form::WholeNumberField(*this, kAge),
                       {[this] { return rate_; },
                        [this](double v) {
                            // A stored rate no month could have had is refused with the file.
                            if (!rates::IsStoredRate(v * 100)) throw RuntimeError(form::kImproperRateExplained);
                            // Save writes rate_, so a loaded rate sets it as well as the text
                            // shown.
                            rate_ = v;
                            setText(kRate, FormatFixed(v * 100, 1));
                        }}};
    // Added after the original 8 values: the mortality table the rate's month chose (older files
    // lack it and open on the table shown).
    caseFile.tail = form::AppendedFields({mortality_.caseField()});
    caseFile.checkedControls = {kRate};
    reportTemplate = "netnetgift";

    wireGiftInputs();
    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("calcbuttonExit", [this] { calcbuttonExit(); });
    on("BitBtn5Click", [this] { BitBtn5Click(); });
    on(std::string(kAge) + "Exit", [this] { agestringExit(); });
    on(std::string(kAge) + "Change", [this] { MarkResultsStale(); });
}

void Tnetnetform::FormCreate() {
    rates_.create();
    // The rate group is created before the table is reset and the years are filled, and the focus
    // starts on the rate.
    mortality_.reset();
    FormCreateYears();
    setFocus(kRate);
}

void Tnetnetform::agestringExit() {
    const int age = intOf(kAge);
    // Ages from 0 to 109 are accepted.
    if (age >= 110) {
        error("Maximum Age = 109!");
        setFocus(kAge);
    } else if (age < 0) {
        error("Must be greater than zero!");
        setFocus(kAge);
    } else if (focused() == nextInTabOrder(kAge)) {
        // Tab and Enter go on to Calculate; a click elsewhere goes where it was aimed.
        setFocus(calcButton);
    }
}

void Tnetnetform::calcbuttonExit() {
    // Leaving Calculate by Tab comes back round to the rate.
    if (focused() == nextInTabOrder(calcButton)) setFocus(kRate);
}

void Tnetnetform::calcbuttonClick() {
    const std::optional<GiftInput> in = readGiftInput();
    if (!in) return;
    // The gift inputs are read first, so a bad year or amount is refused before the age is looked
    // at. The percent becomes a fraction below.
    const double percent = rates_.rate();
    const int age = intOf(kAge);
    // The age limits are checked again here, because leaving the field is not the only way an age
    // arrives.
    if (age >= 110) return (void)refuse(kAge, "Maximum Age = 109!");
    if (age < 0) return (void)refuse(kAge, "Must be greater than zero!");
    const double i = percent / 100;

    const NetNetGiftResults r = NetNetGift(*in, mortality_.table(), age, i);
    form::ResultWriter out(*this);
    writeColumn(out, r.noNet, false);
    writeColumn(out, r.netNet, true);
    out.text("no_gift_tax_liability", "$0").currency("liability", r.liability, 0);
    out.commit();
    // rate_ changes only after the results are committed, so a refused calculation keeps the
    // previous saved rate.
    rate_ = i;
    finishCalculation(*in);
}

void Tnetnetform::BitBtn5Click() {
    // Clear also empties the age, but the rate and the table stay.
    clearGiftAmounts();
    setText(kAge, "");
}

void Tnetnetform::reportValues(form::ReportValues& v) {
    giftReportValues(v);
    // The liability is report field 18, following the 16 shared rows.
    v.fields({{"age", kAge}, {"interest", kRate}, {"18", "liability"}});
}

ARVALE_REGISTER_WINDOW(Tnetnetform, "NetNetGifts1");

}  // namespace arvale::calculators
