// The transfer tax tables year by year: the schedules at their bracket edges, the surcharge, the gift
// side and its inverse, the exclusions and credits of each year, the state death tax credit and the
// GST rate, and the published amounts fetched through a window's services.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calculators/transfer_tax/transfer_tax.h"
#include "core/numbers.h"
#include "rates/rate_client.h"

#include "transfer_tax_window_test.h"

namespace {

using namespace arvale::calculators;
using arvale::test::Texts;

struct TaxCase {
    double x;
    int year;
    double tax;
};

// Each bracket ends where the next begins: the tax at an edge computed from the bracket below equals
// the next bracket's base. A mistyped base or rate anywhere in any year's schedule breaks it.
TEST(TransferTaxSchedule, EveryYearsBracketsMeetAtTheirEdges) {
    for (int year = 1976; year <= 2035; ++year) {
        SCOPED_TRACE(year);
        const std::vector<TaxBracket> s = EstateSchedule(year);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.front().over, 0);
        for (std::size_t k = 0; k + 1 < s.size(); ++k) {
            const long double atEdge = s[k].base + (s[k + 1].over - s[k].over) * s[k].rateTenths / 1000.0L;
            EXPECT_EQ(atEdge, s[k + 1].base) << "edge " << s[k + 1].over;
        }
    }
}

TEST(TransferTaxSchedule, TentativeTaxAtTheEdgesOfEachYearsTopRate) {
    const std::vector<TaxCase> cases = {
        // The base schedule (2001) at its edges and inside a bracket.
        {0, 2001, 0},
        {-5000, 2001, 0},
        {10'000, 2001, 1'800},
        {10'001, 2001, 1'800.2},
        {150'000, 2001, 38'800},
        {1'000'000, 2001, 345'800},
        {2'500'000, 2001, 1'025'800},
        {3'000'000, 2001, 1'290'800},
        {3'500'000, 2001, 1'565'800},
        // 2002: 50 percent above 2,500,000; 2003 to 2006 falling by a point a year above 2,000,000.
        {2'500'000, 2002, 1'025'800},
        {3'000'000, 2002, 1'275'800},
        {2'000'000, 2003, 780'800},
        {3'000'000, 2003, 1'270'800},
        {3'000'000, 2004, 1'260'800},
        {3'000'000, 2005, 1'250'800},
        {3'000'000, 2006, 1'240'800},
        // 2007 to 2009: 45 percent above 1,500,000.
        {1'500'000, 2007, 555'800},
        {3'000'000, 2007, 1'230'800},
        {3'500'000, 2009, 1'455'800},
        // 2010 to 2012: 35 percent above 500,000.
        {500'000, 2010, 155'800},
        {1'000'000, 2010, 330'800},
        {5'000'000, 2011, 1'730'800},
        {5'120'000, 2012, 1'772'800},
        // 2013 on: the 37 and 39 percent brackets, then 40 percent above 1,000,000.
        {600'000, 2013, 192'800},
        {750'000, 2013, 248'300},
        {1'000'000, 2013, 345'800},
        {5'000'000, 2013, 1'945'800},
        {20'000'000, 2026, 7'945'800},
        {15'000'000, 2030, 5'945'800},
    };
    for (const TaxCase& c : cases) EXPECT_EQ(TentativeTax(c.x, c.year), c.tax) << c.x << " in " << c.year;
}

TEST(TransferTaxSchedule, SurchargeTakesBackTheGraduatedRatesUpToItsCap) {
    const double schedule12M = 1'290'800 + 0.55 * 9'000'000;
    const std::vector<TaxCase> cases = {
        {10'000'000, 2000, 1'290'800 + 0.55 * 7'000'000},  // nothing at 10,000,000 itself
        {12'000'000, 2000, schedule12M + 100'000},
        {17'184'000, 2000, 1'290'800 + 0.55 * 14'184'000 + 359'200},
        // Between the cap and the next dollar the surcharge is the cap, not the cap added twice.
        {17'184'000.5, 2001, 1'290'800 + 0.55 * 14'184'000.5 + 359'200},
        {20'000'000, 2000, 1'290'800 + 0.55 * 17'000'000 + 359'200},
        // Before 1998 the cap is 552,000, reached at 21,040,000 exactly.
        {21'040'000, 1997, 1'290'800 + 0.55 * 18'040'000 + 552'000},
        {30'000'000, 1993, 1'290'800 + 0.55 * 27'000'000 + 552'000},
        // No surcharge from 2002.
        {12'000'000, 2002, 1'025'800 + 0.5 * 9'500'000},
    };
    for (const TaxCase& c : cases) EXPECT_NEAR(TentativeTax(c.x, c.year), c.tax, 1e-6) << c.x << " in " << c.year;
}

TEST(TransferTaxSchedule, GiftSideScheduleAndItsInverseAgree) {
    const std::vector<TaxCase> cases = {
        {500'000, 2012, 155'800},
        {1'000'000, 2012, 330'800},
        {20'000'000, 2012, 155'800 + 0.35 * 19'500'000},  // no surcharge, no 55 percent
        {1'000'000, 2013, 345'800},
        {750'000, 2013, 248'300},
        {15'000'000, 2026, 5'945'800},
    };
    for (const TaxCase& c : cases) {
        EXPECT_NEAR(CurrentLawTentativeTax(c.x, c.year), c.tax, 1e-6) << c.x << " in " << c.year;
        EXPECT_NEAR(InverseTentativeTax(c.tax, c.year), c.x, 1e-6) << c.tax << " in " << c.year;
    }
    EXPECT_EQ(InverseTentativeTax(345'800, 2013), 1'000'000);
    EXPECT_EQ(InverseTentativeTax(155'800, 2012), 500'000);
    EXPECT_EQ(InverseTentativeTax(0, 2013), 0);
    EXPECT_EQ(InverseTentativeTax(-180, 2013), -1'000);  // the first bracket, below zero
    // The inverse undoes the schedule everywhere, bracket by bracket.
    for (int year : {2011, 2013})
        for (double x = 1; x < 4e6; x = x * 1.37 + 611) EXPECT_NEAR(InverseTentativeTax(CurrentLawTentativeTax(x, year), year), x, 1e-6);
}

struct YearAmountCase {
    int year;
    double exemption, credit;
};

// Before the amounts are published on the rate server, each year's credit is the tax on its
// exemption equivalent at that year's rates.
TEST(ExclusionAmounts, BuiltInYearsOfDeathAndTheirCredit) {
    const std::vector<YearAmountCase> cases = {
        {1993, 600'000, 192'800},     {1997, 600'000, 192'800},     {1998, 625'000, 202'050},
        {1999, 650'000, 211'300},     {2000, 675'000, 220'550},     {2001, 675'000, 220'550},
        {2002, 1'000'000, 345'800},   {2003, 1'000'000, 345'800},   {2004, 1'500'000, 555'800},
        {2005, 1'500'000, 555'800},   {2006, 2'000'000, 780'800},   {2008, 2'000'000, 780'800},
        {2009, 3'500'000, 1'455'800}, {2010, 5'000'000, 1'730'800}, {2011, 5'000'000, 1'730'800},
    };
    for (const YearAmountCase& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(EstateExemptionEquivalent(c.year), c.exemption);
        EXPECT_EQ(EstateUnifiedCredit(c.year, 0, 0), c.credit);
        EXPECT_EQ(TentativeTax(c.exemption, c.year), c.credit);
    }
    // From 2012 both come from the published amounts.
    const YearAmounts y2026{15'000'000, 5'945'800};
    EXPECT_EQ(EstateExemptionEquivalent(2012, {5'120'000, 1'772'800}), 5'120'000);
    EXPECT_EQ(EstateExemptionEquivalent(2026, y2026), 15'000'000);
    EXPECT_EQ(EstateUnifiedCredit(2026, 0, 0, y2026), 5'945'800);
}

TEST(ExclusionAmounts, CreditTakesTheSpousesUnusedExclusionFrom2010AndLosesAFifthOfThe1976Exemption) {
    EXPECT_EQ(EstateUnifiedCredit(2009, 1'000'000, 0), 1'455'800);  // no DSUE before deaths of 2011
    EXPECT_EQ(EstateUnifiedCredit(2010, 1'000'000, 0), 1'730'800);
    EXPECT_EQ(EstateUnifiedCredit(2011, 1'000'000, 0), 1'730'800 + 350'000);
    EXPECT_EQ(EstateUnifiedCredit(2012, 1'000'000, 0, {5'120'000, 1'772'800}), 1'772'800 + 350'000);
    EXPECT_EQ(EstateUnifiedCredit(2013, 1'000'000, 0, {5'250'000, 2'045'800}), 2'045'800 + 400'000);
    EXPECT_EQ(EstateUnifiedCredit(2001, 0, 30'000), 220'550 - 6'000);
    EXPECT_EQ(EstateUnifiedCredit(2001, 0, -30'000), 220'550);  // only an exemption above 0 counts
}

TEST(ExclusionAmounts, GiftBasicExclusionByYearOfGift) {
    const std::vector<std::pair<int, double>> cases = {
        {1977, 120'667}, {1978, 134'000}, {1979, 147'333}, {1980, 161'563}, {1981, 175'625},
        {1982, 225'000}, {1983, 275'000}, {1984, 325'000}, {1985, 400'000}, {1986, 500'000},
        {1987, 600'000}, {1997, 600'000}, {1998, 625'000}, {1999, 650'000}, {2000, 675'000},
        {2001, 675'000}, {2002, 1'000'000}, {2010, 1'000'000}, {2011, 5'000'000}, {2012, 5'120'000},
    };
    for (const auto& [year, exclusion] : cases) EXPECT_EQ(GiftBasicExclusion(year), exclusion) << year;
    EXPECT_EQ(GiftBasicExclusion(2013, {5'250'000, 2'045'800}), 5'250'000);
    EXPECT_THROW(GiftBasicExclusion(1976), std::out_of_range);
}

TEST(StateDeathTaxCredit, TableAndPhaseOut) {
    const std::vector<TaxCase> cases = {
        {40'000, 2001, 0},            {10'000, 2001, 0},
        {90'000, 2001, 400},          {1'940'000, 2001, 99'600},
        {10'040'000, 2001, 1'082'800}, {11'040'000, 2001, 1'242'800},
        {1'940'000, 2002, 74'700},    {1'940'000, 2003, 49'800},
        {1'940'000, 2004, 24'900},    {1'940'000, 2005, 0},
        {1'940'000, 2026, 0},
        {40'062.5, 2001, 0},  // 0.50 to the even dollar
        {40'187.5, 2001, 2},  // 1.50 likewise
    };
    for (const TaxCase& c : cases) EXPECT_EQ(StateDeathTaxCredit(c.x, c.year), c.tax) << c.x << " in " << c.year;
}

TEST(GstRate, ByYear) {
    const std::vector<std::pair<int, double>> cases = {
        {1995, 0.55}, {2001, 0.55}, {2002, 0.50}, {2003, 0.49}, {2004, 0.48}, {2005, 0.47}, {2006, 0.46},
        {2007, 0.45}, {2009, 0.45}, {2010, 0.0},  {2011, 0.35}, {2012, 0.35}, {2013, 0.40}, {2026, 0.40},
    };
    for (const auto& [year, rate] : cases) EXPECT_EQ(GstRate(year), rate) << year;
}

// ---------------------------------------------------------------------------------------------------
// The published amounts, through a window's services

class PublishedAmounts : public arvale::test::TransferTaxWindowTest {};

TEST_F(PublishedAmounts, FetchedOncePerYearAndKeptByTheWindow) {
    ExclusionSource source(open("Testate_tax_form"));
    published(2026, "15000000", "5945800\n");
    const auto first = source.get(2026);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->exemptionEquivalent, 15'000'000);
    EXPECT_EQ(first->unifiedCredit, 5'945'800);
    EXPECT_EQ(services.requests.size(), 2u);
    services.online = false;  // known already: no request, no message
    EXPECT_TRUE(source.get(2026));
    EXPECT_EQ(services.requests.size(), 2u);
    EXPECT_EQ(messages(), Texts{});
}

TEST_F(PublishedAmounts, NoAmountsMeansAClearMessageNeverAZeroExclusion) {
    struct Case {
        const char* why;
        const char* exemption;
        const char* credit;
        bool online;
        Texts said;
    };
    const std::vector<Case> cases = {
        {"a year the server does not know", nullptr, nullptr, true,
         {"The exemption equivalent and unified credit of 2027 could not be retrieved: No reply for " +
          arvale::rates::ExemptionEquivalentUrl(2027) + ". Nothing was calculated."}},
        {"an answer that is not a number", "fifteen million", "5945800", true,
         {"The exemption equivalent and unified credit of 2027 could not be retrieved: 'fifteen million' is not a "
          "valid floating point value. Nothing was calculated."}},
        {"an exclusion of zero", "0", "0", true,
         {"The exemption equivalent and unified credit of 2027 could not be retrieved: The rate server's answer is "
          "not an amount. Nothing was calculated."}},
        {"offline", "15000000", "5945800", false,
         {kOfflineExclusionMessage,
          "The exemption equivalent and unified credit of 2027 are not known without a connection; nothing was "
          "calculated."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        services.replies.clear();
        if (c.exemption) published(2027, c.exemption, c.credit);
        services.online = c.online;
        ExclusionSource source(open("Testate_tax_form"));
        messages();
        EXPECT_FALSE(source.get(2027));
        EXPECT_EQ(messages(), c.said);
        EXPECT_FALSE(source.known(2027));
    }
}

}  // namespace
