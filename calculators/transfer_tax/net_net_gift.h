#pragma once
// Net, net gift: a net gift in which the donee also bears the estate tax that would fall on the gift
// tax paid should the donor die within three years (the gift tax is then added back to the estate).
// That burden is the estate tax at 40 percent on the net gift tax, weighted by the present value of
// dying within three years at the donor's age, the Section 7520 rate and the mortality table.

#include "calculators/transfer_tax/net_gift.h"
#include "core/mortality.h"
#include "shell/form/groups.h"
#include "shell/form/rate_group.h"

namespace arvale::calculators {

// The present value of $1 paid at death within three years (deaths at mid-year), rounded to five
// decimals. A zero rate discounts nothing.
double ThreeYearDeathFactor(const MortalityTable& table, int age, double i);

struct NetNetGiftResults {
    GiftColumn noNet, netNet;
    double factor = 0;     // the three-year factor
    double liability = 0;  // L: the estate tax the donee bears on the gift tax paid
};

// The net, net gift tax N and the liability L = 40% x F x N depend on each other; they are solved for
// together: N = T(G + P - N - L) - T(P) - A (NetGiftTax). With F = 0 it is the net gift.
NetNetGiftResults NetNetGift(const GiftInput& in, const MortalityTable& table, int age, double i);

class Tnetnetform : public GiftTaxForm {
public:
    Tnetnetform();

private:
    void reportValues(form::ReportValues& v) override;
    void FormCreate();
    void calcbuttonClick();
    void BitBtn5Click();
    void agestringExit();
    void calcbuttonExit();

    form::RateGroup rates_{*this};
    form::MortalityGroup mortality_;
    double rate_ = 0;  // the rate of the last calculation, as a fraction: case files keep it
};

}  // namespace arvale::calculators
