// Every registered window opens as the main menu opens it: its handlers all name something it holds,
// its creation runs without a message, and a Calculate straight away neither crashes nor shows NaN.

#include <gtest/gtest.h>

#include <string>

#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"

namespace {

TEST(EveryWindow, OpensWiredAndCalculatesOrRefusesCleanly) {
    for (const auto& wc : arvale::form::Registry::instance().all()) {
        SCOPED_TRACE(wc.className);
        arvale::form::RecordingServices services;
        services.setToday({2016, 1, 15});
        services.online = false;
        std::unique_ptr<arvale::form::Form> w;
        ASSERT_NO_THROW(w = arvale::form::CreateWindow(wc.className, services));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(services.takeMessages(), std::vector<std::string>{});
        if (auto* calc = dynamic_cast<arvale::form::CalculatorForm*>(w.get()); calc && calc->hasCalculate()) {
            ASSERT_NO_THROW(calc->calculate());
            for (const auto& c : calc->controls()) {
                if (!c->result) continue;
                EXPECT_EQ(c->text.find("nan"), std::string::npos) << c->name;
                EXPECT_EQ(c->text.find("inf"), std::string::npos) << c->name;
            }
        }
    }
}

}  // namespace
