#pragma once
// Prior gift calculator: the taxable gifts a person made in each year from 1977 to the year of death
// or of the current gift, worked through the two worksheets that account for prior gifts (the gift
// tax worksheet, period by period at the rates of the year of death or gift, and the estate tax
// worksheet's lettered rows (a) to (r)), and the additional taxable gifts that can still be made in
// that year without gift tax.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calculators/transfer_tax/transfer_tax.h"
#include "shell/form/calculator.h"

namespace arvale::calculators {

inline constexpr int kFirstGiftPeriod = 1977;
inline constexpr int kFirstTransferYear = 2011;  // the worksheets' rates begin with the law of 2011
inline constexpr int kFirstSpouseDeathYear = 2011;  // the first year a spouse's unused exclusion passes
// The window holds a field for every year to this one; those after the current year stay hidden.
inline constexpr int kLastGiftPeriod = 2099;

struct PriorGiftsInput {
    int transferYear = 0;         // TY: the year of death or gift, whose rates apply
    double pre77Gifts = 0;
    std::map<int, double> gifts;  // taxable gifts by year; years after TY are not counted
    int spouseDeathYear = kFirstSpouseDeathYear;
    double dsue = 0;
    // The published amounts of TY (from 2013) and of each period from 2013 with gifts.
    std::map<int, YearAmounts> published;
};

// The years whose published amounts the worksheets read.
std::vector<int> PublishedYearsNeeded(const PriorGiftsInput& in);

// One period with gifts: the columns of the gift tax worksheet, which are rows (a) to (o) of the
// estate tax worksheet, and that worksheet's (p) to (r).
struct GiftPeriod {
    int year = 0;                        // (a)
    double gifts = 0;                    // (b)
    double priorGifts = 0;               // (c)
    double cumulativeGifts = 0;          // (d), the pre-1977 gifts included
    double priorTax = 0;                 // (e) at TY rates, whole dollars
    double cumulativeTax = 0;            // (f)
    double periodTax = 0;                // (g)
    std::optional<double> dsue;          // (h): only from the year of the spouse's death
    double basicExclusion = 0;           // (i)
    double applicableExclusion = 0;      // (j)
    double maxCredit = 0;                // (k)
    std::optional<double> priorCredit;   // (l): none in the first period
    double availableCredit = 0;          // (m)
    double creditAllowable = 0;          // (n)
    double taxPayable = 0;               // (o)
    double taxLessPayable = 0;           // (p)
    double giftsLessPeriod = 0;          // (q)
    double taxedGifts = 0;               // (r), as computed (it is shown as $0 when negative)
};

struct PriorGiftsResults {
    double pre77Tax = 0;  // tentative tax on the pre-1977 gifts at TY rates, not rounded
    std::vector<GiftPeriod> periods;
    double taxPayable = 0;       // total gift tax payable
    double creditUsed = 0;       // total credit allowable
    double cumulativeTaxed = 0;  // cumulative lifetime gifts on which tax was payable
    double cumulativeGifts = 0;  // every gift through TY, the pre-1977 gifts included
    double additionalTaxFree = 0;
};

// The most unified credit a period's gifts could use, at the rates of TY: the tax at those rates on
// the period's basic exclusion, with the spouse's unused exclusion from the year of the spouse's
// death. `published` holds the period's amounts from 2013.
double MaxCreditForPeriod(int period, int transferYear, int spouseDeathYear, double dsue,
                          const YearAmounts& published = {});

// The additional taxable gifts that can be made in TY without gift tax: one dollar below the
// cumulative amount at which tax comes back, less the gifts made so far; never less than nothing.
double AdditionalTaxFreeGifts(const PriorGiftsInput& in, const PriorGiftsResults& worksheet);

PriorGiftsResults PriorGifts(const PriorGiftsInput& in);

// The worksheets as the window's grids show them.
std::vector<std::vector<std::string>> GiftTaxWorksheet(const PriorGiftsInput& in, const PriorGiftsResults& r);
std::vector<std::vector<std::string>> EstateTaxWorksheet(const PriorGiftsInput& in, const PriorGiftsResults& r);
// The estate tax worksheet as its report prints it: blocks of the 18 lettered rows, the labels and
// the pre-1977 column with four periods in the first block, the labels with five periods in each
// block after it.
inline constexpr int kEstateWorksheetRows = 18;
std::vector<std::vector<std::string>> EstateWorksheetBlocks(const std::vector<std::vector<std::string>>& worksheet);

class TPriorgifts : public form::CalculatorForm {
public:
    TPriorgifts();
    // The calculation runs from the tabs, the print commands and Open; its button is out of sight.
    bool calculate() override;

private:
    void reportValues(form::ReportValues& v) override;
    void afterCaseFileOpened() override;
    void FormCreate();
    void calcbuttonClick();
    void BitBtn1Click();
    void TabbedNotebook1Change();
    void Transfer_year_stringExit();
    void Spousal_death_yearExit();
    void Spousal_exclusionExit();
    void showPrintMenu();
    void printWorksheet(const std::string& reportName);

    // Year fields of the years after TY are disabled (their amounts kept, not counted).
    void applyTransferYear(int transferYear);
    int thisYear() const;

    ExclusionSource exclusions_{*this};
    double dsue_ = 0;  // the stored DSUE: the field is read into it on leaving and at Calculate
    std::optional<PriorGiftsResults> results_;
    PriorGiftsInput calculated_;  // what the results were worked from
};

}  // namespace arvale::calculators
