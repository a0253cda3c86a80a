/*
 * Defines the current charitable gift annuity window as a GiftAnnuityWindow with deferral off, its
 * heading, the names of its menu items and the cga report template, and registers it.
 */
#include "calculators/charitable/cga.h"

#include "shell/form/registry.h"

namespace arvale::calculators {

TCGAform::TCGAform()
    : GiftAnnuityWindow("TCGAform", "Charitable Gift Annuity (Current)", 44,
                        {.deferred = false,
                         .heading = "CHARITABLE GIFT ANNUITY (CURRENT)",
                         .menu = {.open = "open", .save = "Save", .preview = "Print1", .exit = "Exit1",
                                  .menuCaption = "M&enu"},
                         .reportTemplate = "cga"}) {}

ARVALE_REGISTER_WINDOW(TCGAform, "CurrentGiftAnnuity1");

}  // namespace arvale::calculators
