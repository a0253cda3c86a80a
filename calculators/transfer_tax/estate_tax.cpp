/*
 * Computes the federal estate tax and the generation-skipping tax when all taxes are borne by the
 * residue, and runs the window that collects the inputs. EstateTax turns an EstateInput into
 * EstateResults without touching the window. It repeats the deduction, tentative tax and GST for
 * kEstateRounds rounds because each depends on the others, then reports whether they settled.
 * Testate_tax_form checks fields on exit and again in calcbuttonClick, and fetches the year's
 * published amounts for later years. It then calls EstateTax and writes nine currency results, and
 * giftTax_ carries the computed gift tax into the case file.
 */
#include "calculators/transfer_tax/estate_tax.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "calculators/transfer_tax/transfer_tax_form.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/groups.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// The earliest year of death offered in the list and accepted at Calculate.
constexpr int kFirstYear = 1993;
constexpr double kMostSpecificExemption = 30'000;

// The gift tax payable on the post-1976 gifts at the rates in effect at death, in whole dollars.
long double GiftTaxAtDeathRates(const EstateInput& in) {
    // The tentative tax on all lifetime gifts is rounded to whole dollars before the tax on the
    // pre-1977 gifts and the credit used are taken off; the difference is rounded again and
    // floored at 0. For example, 200,000.40 rounds to 200,000, and less 50,000 and 30,000 it
    // leaves 120,000.
    const long double tax = Round(TentativeTax(in.adjustedTaxableGifts + in.pre77Gifts, in.year), 0) -
                            static_cast<long double>(TentativeTax(in.pre77Gifts, in.year)) - in.creditUsed;
    return std::max(0.0L, static_cast<long double>(Round(tax, 0)));
}

}  // namespace

EstateResults EstateTax(const EstateInput& in) {
    const int Y = in.year;
    const long double G = in.gross, D = in.debts, PC = in.preresiduaryCharitable, PT = in.preresiduaryTaxable;
    const long double c = in.toCharity, s = in.directSkips, k = in.gstPaidBySkippees;
    const long double A = in.adjustedTaxableGifts, X = in.gstExemption;
    const long double gstRate = GstRate(Y);

    // The spouse's unused amount adds to the exemption only from kFirstPortabilityYear on;
    // calcbuttonClick refuses a nonzero amount for earlier years.
    long double E = EstateExemptionEquivalent(Y, in.amounts);
    if (Y >= kFirstPortabilityYear) E += in.dsue;
    const long double R0 = G - D - PC - PT;  // the residue before taxes
    // M, the marital/charitable deduction, starts as the charity share of the pre-tax residue; the
    // rounds then reduce it by the taxes the residue bears.
    long double M = c > 0 ? R0 * c : 0;
    // Comparing T0 with E picks the path: above E the loop solves the interdependent amounts, and
    // at or below it the closed form further down applies.
    const long double T0 = G + A - D - (R0 * c + PC);  // taxable if no tax were due
    // The credit depends on the inputs alone, so it comes out the same in every round and in the
    // results.
    const auto credit = [&] { return static_cast<long double>(EstateUnifiedCredit(Y, in.dsue, in.specificExemption, in.amounts)); };

    long double GST = 0, TX = 0, GT = 0, N = 0;
    bool settled = true;
    if (T0 > E) {
        long double lastM = 0, lastTX = 0, lastGST = 0;
        // Each round builds the base B from the previous M, so M, TX and GST follow one another;
        // the previous round's values are kept to judge settling.
        for (int round = 0; round < kEstateRounds; ++round) {
            lastM = M;
            lastTX = TX;
            lastGST = GST;
            // When the deduction reaches G − D, the taxable base is 0.
            const long double B = G - D > M ? G - PC + A - D - M : 0;
            TX = TentativeTax(static_cast<double>(B), Y);
            GT = GiftTaxAtDeathRates(in);
            N = TX - credit() - GT;
            M = (R0 - (TX - GT) + credit()) * c - (1 - k) * GST;
            // A deduction under $1 is dropped to 0. When no net tax is due, M reverts to the
            // charity share of G − D − PT, less the GST.
            if (M < 1) M = 0;
            if (N <= 0) M = (G - D - PT) * c - GST;
            const long double K = (R0 - N) * s;  // direct skips out of the residue after the tax
            // The skippees' share k of the previous GST is netted off the skips along with the
            // exemption X, and the GST is never negative. For example, K = 2,000,000, X =
            // 1,000,000, k = 0 and a rate of 0.40 give 400,000.
            GST = std::max(0.0L, (K - X - k * GST) * gstRate);
        }
        // Money settles to the cent long before the last round; anything else is said, not hidden.
        settled = std::fabs(M - lastM) < 0.005L && std::fabs(TX - lastTX) < 0.005L && std::fabs(GST - lastGST) < 0.005L;
    }
    const long double ET = std::max(0.0L, N);
    // A positive tax adds the preresiduary charitable bequests back into the deduction; otherwise
    // the deduction is the charity share of G − D − PT.
    if (N > 0)
        M += PC;
    else
        M = (G - D - PT) * c;

    // At or below the exemption nothing is due (an amount equal to it owes nothing either); the GST
    // tax is still due on the direct skips, which come out of the residue alone: the adjusted taxable
    // gifts were given away during life and pass in no skip at death.
    if (T0 <= E) {
        M = R0 * c + PC;
        const long double B = G + A - D - M;
        TX = std::max(0.0L, static_cast<long double>(TentativeTax(static_cast<double>(B), Y)));
        GT = GiftTaxAtDeathRates(in);
        const long double K = R0 * s;
        // k·GST uses the previous GST, so only the GST formula is repeated until it steadies.
        for (int round = 0; round < kEstateRounds; ++round) GST = std::max(0.0L, (K - X - k * GST) * gstRate);
    }

    EstateResults r;
    r.deduction = Checked(static_cast<double>(M));
    // The taxable estate is floored at 0 even when the deduction exceeds G − D.
    r.taxableEstate = Checked(static_cast<double>(std::max(0.0L, G - D - M)));
    r.tentativeTax = Checked(static_cast<double>(TX));
    r.giftTax = Checked(static_cast<double>(GT));
    r.unifiedCredit = Checked(static_cast<double>(credit()));
    r.estateTax = Checked(static_cast<double>(ET));
    // Capping the state death tax credit at the estate tax keeps the federal tax below from going
    // negative.
    r.stateDeathTaxCredit = std::min(StateDeathTaxCredit(static_cast<double>(G - D - M - 60'000), Y), r.estateTax);
    r.federalTax = Checked(static_cast<double>(ET - r.stateDeathTaxCredit));
    r.gstTax = Checked(static_cast<double>(GST));
    r.settled = settled;
    return r;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kYear = "year_of_death_string";
constexpr const char* kGross = "gross_estate_string";
constexpr const char* kDebts = "debts_string";
constexpr const char* kPreCharitable = "preresiduary_charitable_bequests_string";
constexpr const char* kPreTaxable = "preresiduary_taxable_bequests_string";
constexpr const char* kToCharity = "pct_to_charity_string";
constexpr const char* kSkips = "direct_skip_pct_string";
constexpr const char* kSkippeesPay = "skip_tax_on_skippees_string";
constexpr const char* kGifts = "adjusted_taxable_gifts_string";
constexpr const char* kGstExemption = "gst_exemption_string";
constexpr const char* kCreditUsed = "unified_credit_used_string";
constexpr const char* kSpecific = "gifts_in_76";
constexpr const char* kPre77 = "pre_77_gifts_string";
constexpr const char* kDsue = "spousal_unused_exclusion";
constexpr const char* kNotice = "futureyearbutton";
constexpr const char* kNoticeOk = "futureyearok";

// These two lists drive the Change wiring, the checks against negatives at Calculate, and Clear.
constexpr const char* kMoneyFields[] = {kGross,         kDebts,      kPreCharitable, kPreTaxable, kGifts,
                                        kGstExemption,  kCreditUsed, kSpecific,      kPre77,      kDsue};
constexpr const char* kPercentFields[] = {kToCharity, kSkips, kSkippeesPay};

constexpr const char* kYearTooEarly = "Year of death must be 1993 or later";
constexpr const char* kCharityOver = "Percent to charity cannot exceed 100% of gross estate!";
constexpr const char* kOver100 = "Cannot exceed 100%!";
constexpr const char* kSharesOver = "Percent to charity and percent to skip persons cannot exceed 100%!";
constexpr const char* kSpecificOver = "Specific exemption cannot exceed $30,000!";
constexpr const char* kDsueTooEarly =
    "Deceased spousal unused exclusion amount only applicable to post-2010 decedents";

// The two shares of the residue, as leaving the direct-skip field tests them (a hundredth of a
// percent of slack for what the user typed).
bool SharesOver100(double c, double s) { return 10000 * s + 10000 * c > 10001; }

}  // namespace

Testate_tax_form::Testate_tax_form() : CalculatorForm("Testate_tax_form", "Estate Tax Calculator", 152) {
    calculateCaption = "Calculate";
    recalculateCaption = "Recalculate";
    firstInput = kYear;
    addFrame("Estate Tax Calculations ",
             {{"BitBtn1", form::FrameAction::Open, "Open File"},
              {"BitBtn2", form::FrameAction::Save, "Save File"},
              {"BitBtn3", form::FrameAction::Preview, "Print"},
              {"BitBtn6", form::FrameAction::Calculator, "Calculator"}},
             {.previewCaption = "&Print", .saveCaption = "&Save ", .exitCaption = "&Exit"});
    add(form::Label("heading2", "(Assumes All Taxes Borne by Residue) "));
    add(form::Label("heading3", "See help screen for this page re: 2010 decedents "));

    add(form::Group("assumptionsbox", "Assumptions"));
    add(form::Combo(kYear, "Year of Death", "assumptionsbox", {}));
    // The future-year notice and its OK button start hidden and out of the tab order;
    // year_of_death_stringExit shows them and futureyearokClick hides them again.
    form::Control notice = form::Button(kNotice, "My crystal ball doesn't work for future years", "assumptionsbox");
    notice.visible = false;
    notice.tabStop = false;
    add(std::move(notice));
    form::Control ok = form::Button(kNoticeOk, "OK", "assumptionsbox");
    ok.visible = false;
    ok.sameRow = true;
    add(std::move(ok));
    add(form::MoneyEdit(kGross, "Gross Estate", "assumptionsbox"));
    add(form::MoneyEdit(kDebts, "Debts, expenses and state\nDeath taxes deducted on 706", "assumptionsbox"));
    add(form::MoneyEdit(kPreCharitable, "Preresiduary Charitable\nand Marital Bequests", "assumptionsbox"));
    add(form::MoneyEdit(kPreTaxable, "Preresiduary Taxable \nBequests", "assumptionsbox"));
    AddPercentField(*this, kToCharity, "Percent of Residuary Estate \nTo Spouse/Charity ", "assumptionsbox");
    AddPercentField(*this, kSkips, "Percent of Residue Passing\nIn Direct Skips", "assumptionsbox");
    AddPercentField(*this, kSkippeesPay, "Percent of GST Tax Paid \nBy Skip Persons", "assumptionsbox");
    add(form::MoneyEdit(kGifts, "After 1976 Adjusted \nTaxable Gifts", "assumptionsbox"));
    add(form::MoneyEdit(kGstExemption, "Remaining GST Exemption\nAllocated to Direct Skips", "assumptionsbox"));
    add(form::MoneyEdit(kCreditUsed, "Unified Credit Used on\nPost-1976 Gifts*", "assumptionsbox"));
    add(form::MoneyEdit(kSpecific, "Amount of $30,000 Specific\nExemption Allocated to \n9/9/76-12/31/76 Gifts",
                        "assumptionsbox"));
    add(form::MoneyEdit(kPre77, "Pre- 1/1/77 Gifts", "assumptionsbox"));
    add(form::MoneyEdit(kDsue, "Deceased Spousal Unused\nExclusion Amount* ", "assumptionsbox"));
    add(form::Label("notelabel", "*See help screens for these entries", "assumptionsbox"));

    addResults({{"charitable_deduction_string", "Marital/Charitable\nDeduction"},
                {"taxable_estate_string", "Taxable Estate"},
                {"tentative_estate_tax_string", "Tentative Tax"},
                {"gift_tax_paid_string2", "Gift Tax Adjusted per \nIRC \u00a72001(b)(2)"},
                {"unified_credit_string_answer", "Unified Credit"},
                {"estate_tax_string", "Estate Tax"},
                {"SDTC_string", "State Death Tax Credit"},
                {"federal_tax_string", "Federal Tax"},
                {"gst_tax_string", "Generation Skipping Tax "}});

    // Fifteen 6-byte values and no code: the file begins with the year of death.
    caseFile = {
        .extension = "esx",
        .filter = "Estate Tax Calculation|*.esx",
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for estate tax calculator",
    };
    // The file has no code, so it is accepted only when its first value is a whole number from
    // 1000 to 9999, read as the year of death.
    caseFile.acceptsFirst = [](double first) { return first == std::floor(first) && first >= 1000 && first <= 9999; };
    // The fields are read and written in this order, which differs from the window's layout;
    // giftTax_ is stored as a plain value between the debts and the preresiduary bequests.
    caseFile.fields = {form::WholeNumberField(*this, kYear),  form::MoneyField(*this, kGross),
                       form::MoneyField(*this, kGifts),       form::MoneyField(*this, kDebts),
                       form::ValueField(giftTax_),            form::MoneyField(*this, kPreCharitable),
                       form::MoneyField(*this, kPreTaxable),  PercentField(*this, kToCharity),
                       PercentField(*this, kSkips),           form::MoneyField(*this, kGstExemption),
                       PercentField(*this, kSkippeesPay),     form::MoneyField(*this, kCreditUsed),
                       form::MoneyField(*this, kSpecific),    form::MoneyField(*this, kPre77),
                       form::MoneyField(*this, kDsue)};
    reportTemplate = "estatetax";

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { BitBtn8Click(); });
    on(std::string(kYear) + "Exit", [this] { year_of_death_stringExit(); });
    on(std::string(kNoticeOk) + "Click", [this] { futureyearokClick(); });
    on(std::string(kToCharity) + "Exit", [this] { pct_to_charity_stringExit(); });
    on(std::string(kSkips) + "Exit", [this] { direct_skip_pct_stringExit(); });
    on(std::string(kSkippeesPay) + "Exit", [this] { skip_tax_on_skippees_stringExit(); });
    on(std::string(kSpecific) + "Exit", [this] { gifts_in_76Exit(); });
    on(std::string(kDsue) + "Exit", [this] { spousal_unused_exclusionExit(); });
    on(std::string(kYear) + "Change", [this] { MarkResultsStale(); });
    for (const char* name : kMoneyFields) on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    for (const char* name : kPercentFields) on(std::string(name) + "Change", [this] { MarkResultsStale(); });
}

void Testate_tax_form::FormCreate() {
    const int thisYear = services().today().year;
    // The list runs from 1993 to the current year, and the current year is preselected.
    SetYearItems(*this, kYear, kFirstYear, thisYear);
    setText(kYear, std::to_string(thisYear));
    setFocus(kYear);
}

void Testate_tax_form::year_of_death_stringExit() {
    const int year = intOf(kYear);
    // A year of 0 or less passes this exit check and is refused at Calculate. A year after the
    // current one only reveals the notice; the focus is not held.
    if (year < kFirstYear && year > 0) {
        error(kYearTooEarly);
        setFocus(kYear);
        return;
    }
    if (year > services().today().year) {
        (*this)[kNotice].visible = true;
        (*this)[kNoticeOk].visible = true;
    }
}

void Testate_tax_form::futureyearokClick() {
    (*this)[kNotice].visible = false;
    (*this)[kNoticeOk].visible = false;
    setFocus(kYear);
}

void Testate_tax_form::pct_to_charity_stringExit() {
    // Only the charity share is checked here; its sum with the skip share is tested on leaving the
    // skip field.
    if (floatOf(kToCharity) / 100 > 1) {
        error(kCharityOver);
        setFocus(kToCharity);
    }
}

void Testate_tax_form::direct_skip_pct_stringExit() {
    const double s = floatOf(kSkips) / 100;
    const double c = floatOf(kToCharity) / 100;
    bool refused = false;
    // Both tests run, so each may show its message before the focus returns once to the skip
    // field.
    if (s > 1) {
        error(kOver100);
        refused = true;
    }
    if (SharesOver100(c, s)) {
        error(kSharesOver);
        refused = true;
    }
    if (refused) setFocus(kSkips);
}

void Testate_tax_form::skip_tax_on_skippees_stringExit() {
    if (floatOf(kSkippeesPay) / 100 > 1) {
        error(kOver100);
        setFocus(kSkippeesPay);
    }
}

void Testate_tax_form::gifts_in_76Exit() {
    if (amount(kSpecific) > kMostSpecificExemption) {
        error(kSpecificOver);
        setFocus(kSpecific);
    }
}

void Testate_tax_form::spousal_unused_exclusionExit() {
    const int year = intOf(kYear);
    // A DSUE before portability is refused, and the check against the exclusion is skipped.
    if (amount(kDsue) > 0 && year < kFirstPortabilityYear) {
        error(kDsueTooEarly);
        setFocus(kDsue);
        return;
    }
    // The check needs the year's exclusion; offline and not yet known, Calculate will say so.
    if (year >= kFirstFetchedEstateYear && !exclusions_.known(year) && !services().isOnline()) return;
    if (const std::optional<std::string> over = dsueOverExclusion(year)) {
        error(*over);
        setFocus(kDsue);
    }
}

std::optional<std::string> Testate_tax_form::dsueOverExclusion(int year) {
    // Before portability there is no limit. From kFirstFetchedEstateYear on, the year's amounts
    // must be fetched, and an unknown year yields no complaint here.
    if (year < kFirstPortabilityYear) return std::nullopt;
    YearAmounts published{};
    if (year >= kFirstFetchedEstateYear) {
        const std::optional<YearAmounts> known = exclusions_.get(year);
        if (!known) return std::nullopt;
        published = *known;
    }
    // No spouse who died before can have left more than the basic exclusion of the year of death
    // (the spouse's own exclusion was at most that of its year, and no year's exceeds this one's
    // for the estates this window values).
    const double most = EstateExemptionEquivalent(year, published);
    if (amount(kDsue) > most) return "May not exceed " + WholeDollars(most);
    return std::nullopt;
}

void Testate_tax_form::calcbuttonClick() {
    EstateInput in;
    in.year = intOf(kYear);
    // What the field checks let through (a case file, a year typed over the list) is refused here:
    // the tables begin in 1993, and shares beyond the whole residue have no meaning.
    if (in.year < kFirstYear) return (void)refuse(kYear, kYearTooEarly);
    // The money fields are checked for negatives before the percents are read, and the first
    // failing field takes the focus.
    for (const char* name : kMoneyFields)
        if (amount(name) < 0) return (void)refuse(name, kEnterZeroOrMore);
    in.toCharity = floatOf(kToCharity) / 100;
    in.directSkips = floatOf(kSkips) / 100;
    in.gstPaidBySkippees = floatOf(kSkippeesPay) / 100;
    for (const char* name : kPercentFields)
        if (floatOf(name) < 0) return (void)refuse(name, kEnterPercentZeroOrMore);
    if (in.toCharity > 1) return (void)refuse(kToCharity, kCharityOver);
    if (in.directSkips > 1) return (void)refuse(kSkips, kOver100);
    // This uses the same hundredth-of-a-percent slack as the exit check: 60% with 40.01% gives
    // 10,001 and passes, but 60% with 40.02% gives 10,002 and is refused.
    if (SharesOver100(in.toCharity, in.directSkips)) return (void)refuse(kSkips, kSharesOver);
    if (in.gstPaidBySkippees > 1) return (void)refuse(kSkippeesPay, kOver100);
    if (amount(kSpecific) > kMostSpecificExemption) return (void)refuse(kSpecific, kSpecificOver);

    in.gross = amount(kGross);
    in.debts = amount(kDebts);
    in.preresiduaryCharitable = amount(kPreCharitable);
    in.preresiduaryTaxable = amount(kPreTaxable);
    in.adjustedTaxableGifts = amount(kGifts);
    in.gstExemption = amount(kGstExemption);
    in.creditUsed = amount(kCreditUsed);
    in.specificExemption = amount(kSpecific);
    in.pre77Gifts = amount(kPre77);
    in.dsue = amount(kDsue);
    // The debts and the bequests before the residue come out of the gross estate: more than it holds
    // leaves a residue below nothing, shared out as negative deductions.
    if (in.debts + in.preresiduaryCharitable + in.preresiduaryTaxable > in.gross)
        return (void)refuse(kDebts, "Debts, expenses and preresiduary bequests may not exceed the gross estate.");
    if (in.dsue > 0 && in.year < kFirstPortabilityYear) return (void)refuse(kDsue, kDsueTooEarly);
    if (in.year >= kFirstFetchedEstateYear) {
        const std::optional<YearAmounts> published = exclusions_.get(in.year);
        // When the year's amounts cannot be had, Calculate stops with the focus on the year and
        // writes no results.
        if (!published) return (void)setFocus(kYear);
        in.amounts = *published;
    }
    // The DSUE limit is tested after the amounts are fetched, so dsueOverExclusion finds the year
    // known.
    if (const std::optional<std::string> over = dsueOverExclusion(in.year)) return (void)refuse(kDsue, *over);

    const EstateResults r = EstateTax(in);
    form::ResultWriter(*this)
        .currency("charitable_deduction_string", r.deduction, 0)
        .currency("taxable_estate_string", r.taxableEstate, 0)
        .currency("tentative_estate_tax_string", r.tentativeTax, 0)
        .currency("gift_tax_paid_string2", r.giftTax, 0)
        .currency("unified_credit_string_answer", r.unifiedCredit, 0)
        .currency("estate_tax_string", r.estateTax, 0)
        .currency("SDTC_string", r.stateDeathTaxCredit, 0)
        .currency("federal_tax_string", r.federalTax, 0)
        .currency("gst_tax_string", r.gstTax, 0)
        .commit();
    // The gift tax is kept for the case file, which saves it with the inputs.
    giftTax_ = r.giftTax;
    // The results are written even when the rounds did not settle; the warning follows them.
    if (!r.settled)
        message(form::MessageKind::Warning,
                "The deduction and the taxes did not settle to the cent in " + std::to_string(kEstateRounds) +
                    " rounds; check the results.");
    setFocus(kYear);
}

void Testate_tax_form::BitBtn8Click() {
    setText(kYear, "");
    for (const char* name : kMoneyFields) clearAmount(name);
    // Clear empties the year and the money fields, resets the percents to 0 and forgets the saved
    // gift tax.
    for (const char* name : kPercentFields) setText(name, "0");
    giftTax_ = 0;
    setFocus(kYear);
}

void Testate_tax_form::reportValues(form::ReportValues& v) {
    v.fields({{"year", kYear},
              {"gross", kGross},
              {"debts", kDebts},
              {"bequests", kPreCharitable},
              {"taxablebequests", kPreTaxable},
              {"gifts", kGifts},
              {"credit", kCreditUsed},
              {"skipex", kGstExemption},
              {"pre77gifts", kPre77},
              {"30kex", kSpecific},
              {"Dsuea", kDsue},
              {"mcdeduct", "charitable_deduction_string"},
              {"taxestate", "taxable_estate_string"},
              {"tenttax", "tentative_estate_tax_string"},
              {"gifttax", "gift_tax_paid_string2"},
              {"uc", "unified_credit_string_answer"},
              {"et", "estate_tax_string"},
              {"fedtax", "federal_tax_string"},
              {"sdtc", "SDTC_string"},
              {"gsttax", "gst_tax_string"}});
    // The percentages are reported from their typed text with two blanks and %, not through the
    // field list.
    v.set("charitypct", (*this)[kToCharity].text + "  %")
        .set("skippct", (*this)[kSkips].text + "  %")
        .set("skippd", (*this)[kSkippeesPay].text + "  %");
}

ARVALE_REGISTER_WINDOW(Testate_tax_form, "Estatetaxcalculator2");

}  // namespace arvale::calculators
