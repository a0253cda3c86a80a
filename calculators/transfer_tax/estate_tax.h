#pragma once
// Estate tax calculator: the federal estate tax of a decedent dying in a given year, with the marital
// or charitable deduction of the share of the residue passing to a spouse or charity, the
// generation-skipping transfer tax on direct skips out of the residue and the state death tax credit.
// Every tax is borne by the residue, so the deduction, the estate tax and the GST tax depend on one
// another; the computation is repeated a fixed number of times until they agree.

#include <string>

#include "calculators/transfer_tax/transfer_tax.h"
#include "shell/form/calculator.h"

namespace arvale::calculators {

struct EstateInput {
    int year = 0;
    double gross = 0;                // G
    double debts = 0;                // D: debts, expenses and state death taxes deducted
    double preresiduaryCharitable = 0;  // PC: charitable and marital bequests before the residue
    double preresiduaryTaxable = 0;  // PT
    double toCharity = 0;            // c: share of the residue to spouse or charity (fraction)
    double directSkips = 0;          // s: share of the residue passing in direct skips
    double gstPaidBySkippees = 0;    // k: share of the GST tax the skip persons pay
    double adjustedTaxableGifts = 0;  // A: post-1976 gifts
    double gstExemption = 0;         // X: GST exemption allocated to the direct skips
    double creditUsed = 0;           // U: unified credit used on post-1976 gifts
    double specificExemption = 0;    // S: of the $30,000 exemption, allocated to 9/9/76-12/31/76 gifts
    double pre77Gifts = 0;           // P
    double dsue = 0;                 // deceased spousal unused exclusion
    YearAmounts amounts{};           // the published amounts of the year (from 2012)
};

struct EstateResults {
    double deduction = 0;      // M
    double taxableEstate = 0;  // G - D - M, at least 0
    double tentativeTax = 0;
    double giftTax = 0;        // gift tax payable on post-1976 gifts at the rates in effect at death
    double unifiedCredit = 0;
    double estateTax = 0;
    double stateDeathTaxCredit = 0;
    double federalTax = 0;     // estate tax less the state death tax credit
    double gstTax = 0;
    bool settled = true;       // the last two rounds agreed to the cent
};

inline constexpr int kEstateRounds = 99;

EstateResults EstateTax(const EstateInput& in);

class Testate_tax_form : public form::CalculatorForm {
public:
    Testate_tax_form();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void BitBtn8Click();
    void year_of_death_stringExit();
    void futureyearokClick();
    void pct_to_charity_stringExit();
    void direct_skip_pct_stringExit();
    void skip_tax_on_skippees_stringExit();
    void gifts_in_76Exit();
    void spousal_unused_exclusionExit();
    // "May not exceed $N" when the DSUE is above the exclusion of the year of death (the year's
    // amounts fetched as needed); nothing when it is within it or the amounts cannot be had.
    std::optional<std::string> dsueOverExclusion(int year);

    ExclusionSource exclusions_{*this};
    double giftTax_ = 0;  // of the last calculation: case files keep it
};

}  // namespace arvale::calculators
