#pragma once
// Deferred charitable gift annuity: the current gift annuity with payments that start only after
// a deferral of whole years; the annuity and its Section 72 multiple are taken at the ages when
// payments start.

#include "calculators/charitable/gift_annuity.h"

namespace arvale::calculators {

class TCGAform1 : public GiftAnnuityWindow {
public:
    TCGAform1();
};

}  // namespace arvale::calculators
