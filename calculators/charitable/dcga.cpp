/*
 * Sets up the deferred charitable gift annuity window. GiftAnnuityWindow does all the work; this
 * class only supplies the deferred options, the captions, control names, menu and report template.
 */
#include "calculators/charitable/dcga.h"

#include "shell/form/registry.h"

namespace arvale::calculators {

TCGAform1::TCGAform1()
    : GiftAnnuityWindow("TCGAform1", "Deferred Charitable Gift Annuity ", 62,
                        {.deferred = true,
                         .heading = "DEFERRED CHARITABLE GIFT ANNUITY ",
                         .table90Name = "Table90CMbutton",
                         .fundingCaption = "Gift Funded WIth",
                         .viewButton = "ecobutton",
                         .menu = {.open = "Open", .save = "Save", .preview = "Print", .exit = "Exit1",
                                  .menuCaption = "M&enu"},
                         .reportTemplate = "dcga"}) {}

// The deferred window is created from the registry under this name.
ARVALE_REGISTER_WINDOW(TCGAform1, "DeferredGiftAnnuity1");

}  // namespace arvale::calculators
