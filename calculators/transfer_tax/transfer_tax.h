#pragma once
// The federal unified transfer tax: the rate schedule of each year, its inverse on the gift side, the
// exclusion amounts and unified credits, the state death tax credit table and the generation-skipping
// transfer tax rate. Every table is data below; a year's schedule is built from them.
//
// From 2012 (estates) and 2013 (gifts) the exclusion amount and the credit are not built in: they are
// the amounts the rate server publishes for the year (ExclusionSource fetches them for a window).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/form/calculator.h"

namespace arvale::calculators {

// One bracket of a rate schedule: the tax on x above `over` is base + rate * (x - over).
struct TaxBracket {
    long long over = 0;
    long long base = 0;
    int rateTenths = 0;  // the marginal rate in tenths of a percent: 350 is 35 %
};

// The brackets in force for a year of death (or transfer), lowest first.
std::vector<TaxBracket> EstateSchedule(int year);

// Tentative tax on x for a year of death, with the 5 percent surcharge of the years before 2002.
// Nothing is due on x of 0 or less.
double TentativeTax(double x, int year);

// Tentative tax on the gift side: the schedule in force for gifts of the year (35 percent above
// 500,000 before 2013, 40 percent above 1,000,000 from 2013), without surcharge.
double CurrentLawTentativeTax(double x, int year);

// The amount whose CurrentLawTentativeTax is t; a tax of 0 or less gives t / 0.18.
double InverseTentativeTax(double t, int year);

// The exemption equivalent and the unified credit of one year, as the rate server publishes them.
struct YearAmounts {
    double exemptionEquivalent = 0;
    double unifiedCredit = 0;
};

// The first years whose amounts are not built in.
inline constexpr int kFirstFetchedEstateYear = 2012;
inline constexpr int kFirstFetchedGiftYear = 2013;

// A deceased spouse's unused exclusion passes to the survivor for deaths after 2010 (portability).
inline constexpr int kFirstPortabilityYear = 2011;

// The exemption equivalent of a year of death (without any deceased spouse's unused exclusion);
// `fetched` holds the published amounts of the year from 2012 on and is ignored before.
double EstateExemptionEquivalent(int year, const YearAmounts& fetched = {});

// The basic exclusion for gifts of a year from 1977; `fetched` from 2013 on. Years before 1977 have
// none (std::out_of_range).
double GiftBasicExclusion(int year, const YearAmounts& fetched = {});

// The unified credit of a year of death with the deceased spouse's unused exclusion from 2011 (35
// percent of it to 2012, 40 percent from 2013), less 20 percent of the specific exemption allowed for
// gifts made from September 9 to December 31, 1976.
double EstateUnifiedCredit(int year, double dsue, double specificExemption, const YearAmounts& fetched = {});

// The credit for state death taxes on an adjusted taxable estate (taxable estate less 60,000), in
// whole dollars, phased down from 2002 and gone from 2005.
double StateDeathTaxCredit(double adjustedTaxableEstate, int year);

// The generation-skipping transfer tax rate of a year, as a fraction (0 in 2010).
double GstRate(int year);

// "$1,234,567": a dollar amount as the transfer tax windows show it.
std::string WholeDollars(double v);

// ---------------------------------------------------------------------------------------------------
// The published amounts of a year

inline constexpr const char* kOfflineExclusionMessage =
    "Exemption equivalent is not updated unless you are connected to the Internet";

// One GET of Exemption_equivalent/<year>.rate and one of Unified_credit/<year>.rate through the
// window's services (so whatever stands behind them, a rate server or a history, answers). An answer
// that is not a positive amount is no answer. On failure, nullopt with the reason in `why`.
std::optional<YearAmounts> FetchExclusionAndCredit(form::Services& services, int year, std::string* why = nullptr);

// A window's published amounts, fetched when a year is first needed and kept for the window's life
// (a year's amounts do not change once published).
class ExclusionSource {
public:
    explicit ExclusionSource(form::CalculatorForm& form) : form_(form) {}
    // The amounts of the year. When they cannot be had (offline, a server that does not know the year
    // or answers something else) the window says so and nothing is returned: no calculation may go on
    // with an exclusion of 0.
    std::optional<YearAmounts> get(int year);
    // The same, quietly: what is known already, without a request.
    std::optional<YearAmounts> known(int year) const;

private:
    form::CalculatorForm& form_;
    std::map<int, YearAmounts> years_;
};

}  // namespace arvale::calculators
