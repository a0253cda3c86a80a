#pragma once
// Current charitable gift annuity: payments from the first year, for one or two annuitants.

#include "calculators/charitable/gift_annuity.h"

namespace arvale::calculators {

class TCGAform : public GiftAnnuityWindow {
public:
    TCGAform();
};

}  // namespace arvale::calculators
