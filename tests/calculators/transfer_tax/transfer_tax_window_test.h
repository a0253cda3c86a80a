// What the estate and gift tax window tests share: today is 12 December 2026, and the rate server
// publishes the exemption equivalent and unified credit of 2012 to 2026 as data/exclusion_credit.csv
// has them (a later year is not published).
#pragma once

#include <string>
#include <vector>

#include "rates/rate_client.h"

#include "../window_test.h"

namespace arvale::test {

// Values entered in turn, what leaving the last field says and where the focus stays.
struct FieldCheck {
    Inputs inputs;
    Texts said;
    const char* focus;
};

class TransferTaxWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        services.setToday({2026, 12, 12});
        static const struct {
            int year;
            const char *exemption, *credit;
        } kPublished[] = {
            {2012, "5120000", "1772800"},  {2013, "5250000", "2045800"},  {2014, "5340000", "2081800"},
            {2015, "5430000", "2117800"},  {2016, "5450000", "2125800"},  {2017, "5490000", "2141800"},
            {2018, "11180000", "4417800"}, {2019, "11400000", "4505800"}, {2020, "11580000", "4577800"},
            {2021, "11700000", "4625800"}, {2022, "12060000", "4769800"}, {2023, "12920000", "5113800"},
            {2024, "13610000", "5389800"}, {2025, "13990000", "5541800"}, {2026, "15000000", "5945800"},
        };
        for (const auto& p : kPublished) published(p.year, p.exemption, p.credit);
    }
    void published(int year, const std::string& exemption, const std::string& credit) {
        services.replies[rates::ExemptionEquivalentUrl(year)] = form::HttpResult{true, 200, exemption, {}};
        services.replies[rates::UnifiedCreditUrl(year)] = form::HttpResult{true, 200, credit, {}};
    }
    void expectFieldChecks(const std::vector<FieldCheck>& checks) {
        for (const FieldCheck& c : checks) {
            SCOPED_TRACE(c.said.empty() ? std::string("no message") : c.said.front());
            messages();
            enter(c.inputs);
            EXPECT_EQ(messages(), c.said);
            EXPECT_EQ(w().focused(), c.focus);
        }
    }
};

}  // namespace arvale::test
