// The net gift and net, net gift windows, driven as a user drives them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calculators/transfer_tax/net_gift.h"
#include "calculators/transfer_tax/net_net_gift.h"
#include "core/mortality.h"

#include "transfer_tax_window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace arvale::calculators;
using arvale::test::Inputs;
using arvale::test::Names;
using arvale::test::Texts;

// Eight fields of the no-net column, in the order every expected Texts list follows: taxable gift,
// tentative tax base, tentative tax, prior tax, gross tax, allowable credit, net tax, amount the
// donee receives. Indexes 0, 6 and 7 are read back later as the report's values 9, 15 and 16.
const Names kNoNet = {"taxgiftnonet", "tenttaxbasenonet",     "tenttaxnonet", "priortaxnonet",
                      "grosstaxnonet", "allowablecreditnonet", "nettaxnonet",  "doneereceivednonet"};
// The net column uses the same eight fields in the same order, so element k of either list means
// the same line.
const Names kNet = {"taxgiftnet", "tenttaxbasenet",     "tenttaxnet", "priortaxnet",
                    "grosstaxnet", "allowablecreditnet", "nettaxnet",  "doneereceivednet"};

class GiftWindows : public arvale::test::TransferTaxWindowTest {
protected:
    // Reads the shown text of each named field on the open window, in the order given, so a whole
    // column can be compared as one list.
    Texts column(const Names& names) { return arvale::test::FieldTexts(w(), names); }
};

// One worked case. `why` labels failures through SCOPED_TRACE, and `noNet` and `net` hold the
// expected texts in kNoNet and kNet order.
struct Case {
    const char* why;
    Inputs inputs;
    Texts noNet, net;
};

// Each net column adds up. For the 8,000,000 gift, 8,000,000 − 7,214,286 = 785,714, and that
// equals 2,831,514 − 2,045,800, the net tax. The prior-gifts case gives 5,754,143 + 245,857 =
// 6,000,000, and the 2026 case gives 20,000,000 − 19,142,857 = 857,143 = 7,602,943 − 6,745,800.
TEST_F(GiftWindows, NetGiftWorkedValues) {
    const std::vector<Case> cases = {
        {"2013, a gift of 8,000,000: the tax on the tax comes off the gift",
         {{"transfer_year_string", "2013"}, {"taxable_gift", "8000000"}},
         {"$8,000,000", "$8,000,000", "$3,145,800", "$0", "$3,145,800", "$2,045,800", "$1,100,000", "$8,000,000"},
         {"$7,214,286", "$7,214,286", "$2,831,514", "$0", "$2,831,514", "$2,045,800", "$785,714", "$7,214,286"}},
        {"within the exclusion no tax is due and the net gift is the gift",
         {{"transfer_year_string", "2013"}, {"taxable_gift", "1000000"}},
         {"$1,000,000", "$1,000,000", "$345,800", "$0", "$345,800", "$345,800", "$0", "$1,000,000"},
         {"$1,000,000", "$1,000,000", "$345,800", "$0", "$345,800", "$345,800", "$0", "$1,000,000"}},
        {"prior gifts taxed below 40 percent: their correction keeps the net gift tax its own tax",
         {{"transfer_year_string", "2013"}, {"taxable_gift", "6000000"}, {"Prior_gifts", "500000"}},
         {"$6,000,000", "$6,500,000", "$2,545,800", "$155,800", "$2,390,000", "$2,045,800", "$344,200", "$6,000,000"},
         {"$5,754,143", "$6,254,143", "$2,447,457", "$155,800", "$2,291,657", "$2,045,800", "$245,857", "$5,754,143"}},
        {"2026 under today's law with a spouse's unused exclusion",
         {{"transfer_year_string", "2026"}, {"taxable_gift", "20000000"}, {"spouse_exclusion", "2000000"}},
         {"$20,000,000", "$20,000,000", "$7,945,800", "$0", "$7,945,800", "$6,745,800", "$1,200,000", "$20,000,000"},
         {"$19,142,857", "$19,142,857", "$7,602,943", "$0", "$7,602,943", "$6,745,800", "$857,143", "$19,142,857"}},
    };
    // Each case opens a new window, so no input from the case before carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        open("TForm9");
        // On failure the window's messages are printed, since they say why Calculate refused.
        ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
        EXPECT_EQ(column(kNoNet), c.noNet);
        EXPECT_EQ(column(kNet), c.net);
        // A successful calculation says nothing and hands the focus back to the year list.
        EXPECT_EQ(messages(), Texts{});
        EXPECT_EQ(w().focused(), "transfer_year_string");
    }
}

TEST_F(GiftWindows, CreditUsedAboveTheYearsCreditIsSaidAfterTheResultsAndGivesNoNegativeCredit) {
    open("TForm9");
    // The credit entered (2,100,000) exceeds the year's credit. The allowable credit shows $0 and
    // the net tax equals the whole 345,800 tentative tax, rather than going negative.
    ASSERT_TRUE(calculate({{"transfer_year_string", "2013"}, {"taxable_gift", "1000000"}, {"credit_used", "2100000"}}));
    EXPECT_EQ(messages(), Texts{"Unified credit entered exceeds credit allowed by Internal Revenue Code"});
    EXPECT_EQ(w().focused(), "credit_used");
    EXPECT_EQ(text("allowablecreditnonet"), "$0");
    EXPECT_EQ(text("nettaxnonet"), "$345,800");
    // Without credit the net gift bears its whole tax, and its column still adds up.
    ASSERT_TRUE(calculate({{"taxable_gift", "8000000"}, {"credit_used", "3000000"}}));
    // The messages of this run are read and ignored here.
    messages();
    EXPECT_EQ(column(kNet),
              (Texts{"$5,753,000", "$5,753,000", "$2,247,000", "$0", "$2,247,000", "$0", "$2,247,000", "$5,753,000"}));
}

TEST_F(GiftWindows, YearAndSpousesExclusionChecks) {
    open("TForm9");
    // The year list opens on 2026 and runs from 2013 to 2026.
    EXPECT_EQ(text("transfer_year_string"), "2026");
    EXPECT_EQ(w()["transfer_year_string"].items.front(), "2013");
    EXPECT_EQ(w()["transfer_year_string"].items.back(), "2026");
    EXPECT_TRUE(services.requests.empty());  // nothing is fetched until a year is needed
    // A year past the list's end and a year before it are each refused, and the focus stays on the
    // year.
    enter({{"transfer_year_string", "2027"}});
    EXPECT_EQ(messages(), Texts{"Year of gift may not be greater than current year"});
    EXPECT_EQ(w().focused(), "transfer_year_string");
    enter({{"transfer_year_string", "2012"}});
    EXPECT_EQ(messages(), Texts{"Year of gift may not be earlier than 2013"});
    enter({{"transfer_year_string", "2013"}, {"spouse_exclusion", "6000000"}});
    // For 2013 the spouse's exclusion is capped at 5,250,000. The refused amount stays in the
    // field, as the next check shows.
    EXPECT_EQ(messages(), Texts{"May not exceed $5,250,000"});
    EXPECT_EQ(w().focused(), "spouse_exclusion");
    EXPECT_EQ(w().amount("spouse_exclusion"), 6'000'000);  // kept, as typed
    enter({{"spouse_exclusion", "100"}});
    EXPECT_EQ(messages(), Texts{});
    // Offline with the year unknown, the check waits for Calculate, which refuses.
    services.online = false;
    enter({{"transfer_year_string", "2026"}, {"spouse_exclusion", "1"}});
    EXPECT_EQ(messages(), Texts{});
    w().click("calcbutton");
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_FALSE(w().resultsCurrent());
}

TEST_F(GiftWindows, NetGiftCaseFileReportAndClear) {
    open("TForm9");
    // A prior-gifts amount with cents (12.5) is saved and comes back as $12.50.
    ASSERT_TRUE(calculate({{"transfer_year_string", "2013"}, {"taxable_gift", "8000000"}, {"Prior_gifts", "12.5"}}));
    const fs::path file = dir / "case.net";
    saveCase(w(), file.string());
    // The net gift case file holds six eight-byte values.
    EXPECT_EQ(arvale::test::FileBytes(file).size(), 6u * 8);
    const Texts net = column(kNet);

    // A fresh window opens the saved file. Opening it recalculates, so the results are current and
    // the net column matches the one saved.
    open("TForm9");
    openCase(w(), file.string());
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(text("transfer_year_string"), "2013");
    EXPECT_EQ(text("Prior_gifts"), "$12.50");
    EXPECT_TRUE(w().resultsCurrent());
    EXPECT_EQ(column(kNet), net);
    // An eight-value .ne2 file is refused by this window with its own message.
    openCase(w(), writeCase("other.ne2", {2016, 2013, 1, 1, 1, 1, 70, 0.02}, false));
    EXPECT_EQ(messages(), Texts{"Wrong input for net gift"});

    arvale::test::ExpectReportValues(w(), {{"year", "2013"},
                                           {"taxablegift", "$8,000,000.00"},
                                           {"1", "$8,000,000"},
                                           {"7", text("nettaxnonet")},
                                           {"9", net[0]},
                                           {"15", net[6]},
                                           {"16", net[7]}});
    // Print calculates again, then previews.
    services.reports.clear();
    // Print calculates again before producing exactly one report, so the results are current
    // afterwards.
    w().click("BitBtn3");
    ASSERT_EQ(services.reports.size(), 1u);
    EXPECT_TRUE(w().resultsCurrent());
    const Texts page = arvale::test::ReportTexts(services.reports.back());
    EXPECT_TRUE(arvale::test::Contains(page, "Net Gifts"));
    EXPECT_TRUE(arvale::test::Contains(page, "After Tax Amount Received by Donee:"));
    EXPECT_TRUE(arvale::test::Contains(page, net[6]));

    // Clear zeroes all four amounts, marks the results stale and relabels the calculate button.
    w().click("BitBtn5");
    for (const char* name : {"taxable_gift", "Prior_gifts", "credit_used", "spouse_exclusion"}) {
        EXPECT_EQ(text(name), "$0.00") << name;
        EXPECT_EQ(w().amount(name), 0) << name;
    }
    EXPECT_FALSE(w().resultsCurrent());
    EXPECT_EQ(w()["calcbutton"].caption, "&Recalculate");
}

// ---------------------------------------------------------------------------------------------------
// Net, net gift

TEST(ThreeYearDeathFactor, PresentValueOfDyingWithinThreeYears) {
    // The factor is checked against the 2010 CM table, whose l values the next comment lists.
    const arvale::MortalityTable& cm2010 = arvale::MortalityTable::ForCode(arvale::kTable2010CM);
    // l(70..73) = 77957.53, 76429.84, 74797.63, 73049.33; v = 1 / 1.02; deaths at mid-year.
    EXPECT_EQ(ThreeYearDeathFactor(cm2010, 70, 0.02), 0.06107);
    // An older donor is likelier to die within three years, so the factor for age 70 exceeds that
    // for 50.
    EXPECT_LT(ThreeYearDeathFactor(cm2010, 50, 0.02), ThreeYearDeathFactor(cm2010, 70, 0.02));
    // At a zero rate nothing is discounted. At ages 108 and 109 death within the three years is
    // certain, so the factor is exactly 1.
    EXPECT_EQ(ThreeYearDeathFactor(cm2010, 109, 0.0), 1.0);  // certain death within the year, undiscounted
    EXPECT_EQ(ThreeYearDeathFactor(cm2010, 108, 0.0), 1.0);
}

TEST_F(GiftWindows, NetNetGiftWorkedValues) {
    // This window opens with the focus on the rate, and the mortality box is hidden.
    open("Tnetnetform");
    EXPECT_EQ(w().focused(), "interestrate");
    EXPECT_FALSE(w()["mortalitybox"].visible);
    ASSERT_TRUE(calculate({{"interestrate", "2.0"}, {"transfer_year_string", "2013"}, {"taxable_gift", "8000000"},
                           {"agestring", "70"}}))
        << ::testing::PrintToString(messages());
    // The no-net column matches NetGiftWorkedValues' 8,000,000 case.
    EXPECT_EQ(column(kNoNet),
              (Texts{"$8,000,000", "$8,000,000", "$3,145,800", "$0", "$3,145,800", "$2,045,800", "$1,100,000", "$8,000,000"}));
    // N = T(G - N - L) - A with L = 40% N F and F = 0.06107, solved together.
    EXPECT_EQ(column(kNet),
              (Texts{"$7,200,671", "$7,200,671", "$2,826,068", "$0", "$2,826,068", "$2,045,800", "$780,268", "$7,200,671"}));
    EXPECT_EQ(text("liability"), "$19,060");
    EXPECT_EQ(text("no_gift_tax_liability"), "$0");
    EXPECT_EQ(messages(), Texts{});

    // A younger donor is less likely to die within three years: a smaller liability.
    ASSERT_TRUE(calculate({{"agestring", "40"}}));
    const double younger = std::stod(text("liability").substr(1));
    EXPECT_LT(younger, 19'060);
    EXPECT_GT(younger, 0);

    // No tax on the ordinary gift: nothing to bear, both columns agree.
    ASSERT_TRUE(calculate({{"taxable_gift", "1000000"}}));
    EXPECT_EQ(column(kNet), column(kNoNet));
    EXPECT_EQ(text("liability"), "$0");
}

// The net, net gift tax and its liability solved together: N = T(G + P - N - L) - T(P) - A with
// L = 40% x F x N, so the column adds up whatever the prior gifts and the credit used.
TEST_F(GiftWindows, NetNetGiftSolvedExactlyWithPriorGiftsAndCreditUsed) {
    // One case: inputs entered after the rate and year, the five expected net-column texts and the
    // expected liability.
    struct NetNetCase {
        const char* why;
        Inputs inputs;
        Texts net;  // taxable gift, gross tax, credit, net tax, transfer
        const char* liability;
    };
    // Each row adds up to the gift. 18,477,512 + 1,487,705 + 34,783 = 20,000,000, and 14,959,689 +
    // 38,075 + 2,236 = 15,000,000. The net tax is the gross tax less the credit: 7,391,005 −
    // 5,903,300 and 5,983,875 − 5,945,800.
    const std::vector<NetNetCase> cases = {
        {"the donee bears more than in the net gift: a smaller taxable gift than the net gift's $18,502,357",
         {{"agestring", "70"}, {"taxable_gift", "20000000"}, {"Prior_gifts", "1000000"}, {"credit_used", "42500"}},
         {"$18,477,512", "$7,391,005", "$5,903,300", "$1,487,705", "$18,477,512"},
         "$34,783"},
        {"a small tax on the ordinary gift is borne too, never shown while the whole gift passes",
         {{"agestring", "80"}, {"taxable_gift", "15000000"}, {"Prior_gifts", "1000000"}, {"credit_used", "0"}},
         {"$14,959,689", "$5,983,875", "$5,945,800", "$38,075", "$14,959,689"},
         "$2,236"},
    };
    for (const NetNetCase& c : cases) {
        SCOPED_TRACE(c.why);
        open("Tnetnetform");
        // The rate and year are entered first, so every case is worked at 5.0 percent in 2026.
        enter({{"interestrate", "5.0"}, {"transfer_year_string", "2026"}});
        ASSERT_TRUE(calculate(c.inputs)) << ::testing::PrintToString(messages());
        EXPECT_EQ(column({"taxgiftnet", "grosstaxnet", "allowablecreditnet", "nettaxnet", "doneereceivednet"}), c.net);
        EXPECT_EQ(text("liability"), c.liability);
    }
}

TEST(NetNetGift, IsTheNetGiftWhereNoLiabilityArises) {
    // A donor nobody of whose age dies within three years: F = 0, no liability, and the net, net gift
    // is the net gift to the cent, prior gifts, credit used and spouse's exclusion and all.
    std::vector<double> column(arvale::kMortalityAges);
    // Survivors stay at 100,000 through age 80 and then fall in a straight line to 0 at 110. A
    // donor of 70 therefore sees no deaths through 73, and F is 0.
    for (int age = 0; age < arvale::kMortalityAges; ++age) column[age] = age <= 80 ? 100000.0 : 100000.0 * (110 - age) / 30;
    const arvale::MortalityTable noDeaths(99, "none before 80", column.data());
    ASSERT_EQ(ThreeYearDeathFactor(noDeaths, 70, 0.05), 0.0);
    // The inputs are handed straight to NetGift and NetNetGift, with no window. The 2026 rows
    // repeat the window cases with the year's exclusion and credit, and the 2013 rows use
    // 5,250,000 and 2,045,800.
    const struct {
        GiftInput in;
    } cases[] = {
        {{2026, 20'000'000, 1'000'000, 42'500, 0, {15'000'000, 5'945'800}}},
        {{2026, 15'000'000, 1'000'000, 0, 0, {15'000'000, 5'945'800}}},
        {{2013, 6'000'000, 500'000, 0, 0, {5'250'000, 2'045'800}}},
        {{2013, 8'000'000, 0, 3'000'000, 0, {5'250'000, 2'045'800}}},
        {{2026, 20'000'000, 0, 0, 2'000'000, {15'000'000, 5'945'800}}},
    };
    for (const auto& c : cases) {
        const NetGiftResults net = NetGift(c.in);
        const NetNetGiftResults netNet = NetNetGift(c.in, noDeaths, 70, 0.05);
        // With F = 0 the liability is 0, and the net, net results must match the net gift results
        // to a millionth.
        EXPECT_EQ(netNet.liability, 0);
        EXPECT_NEAR(netNet.netNet.taxableGift, net.net.taxableGift, 1e-6) << c.in.gift;
        EXPECT_NEAR(netNet.netNet.netTax, net.net.netTax, 1e-6) << c.in.gift;
        EXPECT_NEAR(netNet.netNet.grossTax, net.net.grossTax, 1e-6) << c.in.gift;
        // Each column adds up: the gross tax less the credit is the net gift tax.
        EXPECT_NEAR(net.net.grossTax - net.net.credit, net.net.netTax, 1e-6) << c.in.gift;
    }
}

TEST_F(GiftWindows, NetNetGiftRefusalsFocusAndCaseFile) {
    open("Tnetnetform");
    // Ages above 109 and below zero are refused, and the focus stays on the age each time.
    enter({{"agestring", "110"}});
    EXPECT_EQ(messages(), Texts{"Maximum Age = 109!"});
    EXPECT_EQ(w().focused(), "agestring");
    enter({{"agestring", "-1"}});
    EXPECT_EQ(messages(), Texts{"Must be greater than zero!"});
    // A valid age goes on to Calculate; leaving Calculate by Tab comes back to the rate.
    enter({{"agestring", "70"}});
    // A valid age sends the focus on to Calculate. Tabbing away from Calculate wraps round to the
    // rate.
    EXPECT_EQ(w().focused(), "calcbutton");
    w().leave("calcbutton");
    EXPECT_EQ(w().focused(), "interestrate");

    // An empty rate stops Calculate with the runtime's message.
    enter({{"transfer_year_string", "2013"}, {"taxable_gift", "8000000"}});
    // The year and gift are set, but the rate was never entered, so Calculate stops.
    w().click("calcbutton");
    EXPECT_EQ(messages(), Texts{"Enter the Section 7520 rate."});

    // Supplying only the rate completes the inputs already entered.
    ASSERT_TRUE(calculate({{"interestrate", "2.0"}}));
    const fs::path file = dir / "case.ne2";
    saveCase(w(), file.string());
    const std::string bytes = arvale::test::FileBytes(file);
    // Eight values, then the mortality table (5, the current table chosen at creation).
    ASSERT_EQ(bytes.size(), 9u * 8);
    // The values are read at eight-byte offsets. Slot 6 holds the age, and slot 7 the rate as a
    // fraction: 2.0 percent is stored as 0.02.
    EXPECT_EQ(arvale::DecodeDouble(reinterpret_cast<const unsigned char*>(bytes.data())), 2016);
    EXPECT_EQ(arvale::DecodeDouble(reinterpret_cast<const unsigned char*>(bytes.data()) + 6 * 8), 70);
    EXPECT_EQ(arvale::DecodeDouble(reinterpret_cast<const unsigned char*>(bytes.data()) + 7 * 8), 0.02);
    EXPECT_EQ(arvale::DecodeDouble(reinterpret_cast<const unsigned char*>(bytes.data()) + 8 * 8), 5);
    const std::string liability = text("liability");

    // A fresh window restores the rate, age and liability from the file, and its report carries
    // the same values.
    open("Tnetnetform");
    openCase(w(), file.string());
    EXPECT_EQ(messages(), Texts{});
    EXPECT_EQ(text("interestrate"), "2.0");
    EXPECT_EQ(text("agestring"), "70");
    EXPECT_EQ(text("liability"), liability);
    arvale::test::ExpectReportValues(w(), {{"Age", "70"}, {"Interest", "2.0"}, {"18", liability}});
    const Texts page = reportTexts(w());
    EXPECT_TRUE(arvale::test::Contains(page, "Net, Net Gifts"));
    EXPECT_TRUE(arvale::test::Contains(page, "2.0 %"));
    EXPECT_TRUE(arvale::test::Contains(page, liability));

    // A stored rate of 50 percent is no rate: the file is refused and the window keeps its case.
    const fs::path bad = dir / "bad.ne2";
    // Only eight values are written, with no table, and the stored rate is 0.5.
    arvale::test::WriteCaseFile(bad, {2016, 2013, 8000000, 0, 0, 0, 70, 0.5}, false);
    // The gift is edited before the bad file is opened, so the refusal leaves even the unsaved
    // edit in place.
    enter({{"taxable_gift", "9000000"}});
    openCase(w(), bad.string());
    EXPECT_EQ(messages(), Texts{arvale::form::kImproperRateExplained});
    EXPECT_EQ(text("interestrate"), "2.0");
    EXPECT_EQ(text("taxable_gift"), "$9,000,000.00");

    // Clear blanks the age and zeroes the gift.
    w().click("BitBtn5");
    EXPECT_EQ(text("agestring"), "");
    EXPECT_EQ(text("taxable_gift"), "$0.00");
}

}  // namespace
