// Commutation columns: the published digits of the federal commutation table, the identities that tie
// the columns to the factor engine, the scale at high rates and the display of each factor.

#include "core/commutation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/factors.h"
#include "core/mortality.h"
#include "core/numbers.h"

namespace arvale {
namespace {

const MortalityTable& Table(int code) { return MortalityTable::ForCode(code); }

TEST(Commutation, Table2010CMAt4_4PercentAsPublished) {
    const CommutationFactors f = CommutationColumns(Table(kTable2010CM), 0.044)[60];
    EXPECT_EQ(FormatCommutationFactor(f.d), "6694.636");
    EXPECT_EQ(FormatCommutationFactor(f.n), "90259.34");
    EXPECT_EQ(FormatCommutationFactor(f.m), "2723.225");
}

TEST(Commutation, ColumnsGiveTheFactorEngineRemainderAndAnnuity) {
    // M/D is the remainder factor and N/D the annuity factor (1 - M/D) / i, at every age: the death
    // columns carry the same mid-year adjustment, and N holds half a year of deaths.
    for (int code : {kTable2010CM, kTable2000CM, kTable90CM, kTable80CNSMT})
        for (double i : {0.022, 0.044, 0.1, 0.2}) {
            const std::vector<CommutationFactors> columns = CommutationColumns(Table(code), i);
            ASSERT_EQ(columns.size(), 110u);
            for (int x : {0, 30, 65, 100, 109}) {
                const CommutationFactors& f = columns[x];
                const double remainder = RemainderFactor(Table(code), {x}, i);
                EXPECT_NEAR(f.m / f.d, remainder, 1e-12) << code << " " << i << " " << x;
                EXPECT_NEAR(f.n / f.d, (1 - remainder) / i, 1e-9) << code << " " << i << " " << x;
            }
        }
}

TEST(Commutation, RSumsTheMColumnLessHalfTheMShown) {
    const std::vector<CommutationFactors> columns = CommutationColumns(Table(kTable2000CM), 0.06);
    for (int x : {0, 60, 108, 109}) {
        long double sum = 0;
        for (int y = x; y < 110; ++y) sum += columns[y].m;
        const double shown = std::stod(FormatCommutationFactor(columns[x].m));
        EXPECT_NEAR(columns[x].r, static_cast<double>(sum - shown / 2.0L), 1e-9 * static_cast<double>(sum)) << x;
    }
    // Age 109 has one year left: D = v^109 l, M = (1 + i/2) v^110 l, N = v^110 l / 2, R = M - M shown / 2.
    const double l = 11, i = 0.06;
    const CommutationFactors& last = columns[109];
    EXPECT_NEAR(last.d, static_cast<double>(Power(1 / 1.06L, 109) * l), 1e-12);
    EXPECT_NEAR(last.m, static_cast<double>((1 + i / 2) * Power(1 / 1.06L, 110) * l), 1e-12);
    EXPECT_NEAR(last.n, static_cast<double>(Power(1 / 1.06L, 110) * l / 2), 1e-12);
    EXPECT_EQ(FormatCommutationFactor(columns[0].d), "100000.0");  // v^0 l(0), unscaled at 6 %
}

TEST(Commutation, ScaleByRate) {
    const std::vector<std::pair<double, double>> scales = {{0.0, 1},       {0.098, 1},   {0.1, 10},     {0.166, 10},
                                                           {0.168, 100},   {0.19, 100},  {0.192, 1000}, {0.216, 1000},
                                                           {0.218, 10000}, {0.26, 10000}};
    for (const auto& [i, scale] : scales) EXPECT_EQ(CommutationScale(i), scale) << i;

    // The factors carry the scale: at 10 % ten times what the formulas give unscaled.
    const MortalityTable& t = Table(kTable90CM);
    const CommutationFactors f = CommutationColumns(t, 0.1)[50];
    EXPECT_NEAR(f.d, 10 * static_cast<double>(Power(1 / 1.1L, 50) * t.lx(50)), 1e-9);
    // A rate of 0 divides nothing: every death is counted undiscounted, so M is l(x).
    const CommutationFactors none = CommutationColumns(t, 0)[50];
    EXPECT_EQ(none.d, t.lx(50));
    EXPECT_NEAR(none.m, t.lx(50), 1e-9);
}

TEST(Commutation, DisplayKeepsAboutSevenSignificantDigits) {
    const std::vector<std::pair<double, std::string>> shown = {
        {1234567.4, "1234567"},
        {1000000.0, "1000000"},
        {100000.0, "100000.0"},
        {99999.999996, "100000.0"},
        {12345.6789, "12345.68"},
        {1234.56789, "1234.568"},
        {123.456789, "123.4568"},
        {12.3456789, "12.34568"},
        {1.23456789, "1.234568"},
        {0.123456789, "0.1234568"},
        {0.0123456789, "0.01234568"},
        {0.00123456789, "0.001234568"},
        {1.23456789e-4, "0.0001234568"},
        {1.23456789e-5, "0.00001234568"},
        {1.23456789e-6, "0.000001234568"},
        {1.23456789e-7, "0.0000001234568"},
        {1.23456789e-8, "0.00000001234568"},
        // Below the last row a factor is still shown, not left out.
        {1.23456789e-9, "1.234568E-9"},
        {0, "0"}};
    for (const auto& [v, text] : shown) EXPECT_EQ(FormatCommutationFactor(v), text) << v;
}

}  // namespace
}  // namespace arvale
