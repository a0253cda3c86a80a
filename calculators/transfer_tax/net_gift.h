#pragma once
// Net gift: a gift made on condition that the donee pays the gift tax, so that the taxable gift is
// the gift less the tax. The window shows the gift tax of the ordinary gift ("No Net Gift") beside
// that of the net gift, for gifts from 2013 (the 40 percent rate above the exclusion).

#include <optional>
#include <string>

#include "calculators/transfer_tax/transfer_tax.h"
#include "shell/form/calculator.h"
#include "shell/form/groups.h"

namespace arvale::calculators {

struct GiftInput {
    int year = 0;
    double gift = 0;        // G, before tax
    double priorGifts = 0;  // P, prior taxable gifts
    double creditUsed = 0;  // U, unified credit used by the prior gifts
    double dsue = 0;        // D, deceased spousal unused exclusion
    YearAmounts amounts{};  // E and C of the year
};

// One column of the results, in the window's row order.
struct GiftColumn {
    double taxableGift = 0;
    double base = 0;          // tentative tax base: taxable gift plus prior gifts
    double tentativeTax = 0;
    double priorTax = 0;      // tentative tax on the prior gifts
    double grossTax = 0;
    double credit = 0;        // allowable unified credit
    double netTax = 0;
    double received = 0;      // what the donee keeps
};

// The ordinary gift. The allowable credit is 40 percent of the DSUE plus the year's credit less the
// credit used, never more than the gross tax nor less than nothing.
GiftColumn OrdinaryGift(const GiftInput& in);

// The net gift tax N is the tax on the gift less that tax: N = T(G + P - N) - T(P) - A, with A the
// allowable credit of the ordinary gift. Where the donee also bears a liability of `liabilityShare`
// times N (the net, net gift), that comes off the gift too: N = T(G + P - N - sN) - T(P) - A. The
// tax schedule never falls as the base grows, so the left side less the right rises with N and has
// one root; it is found by halving the interval from 0 to the ordinary gift's tax. No tax when the
// ordinary gift's net tax shows "$0".
long double NetGiftTax(const GiftInput& in, const GiftColumn& noNet, long double liabilityShare = 0);

struct NetGiftResults {
    GiftColumn noNet, net;
};
NetGiftResults NetGift(const GiftInput& in);

// The ordinary gift's net tax shows "$0": no net gift tax to speak of.
bool ShowsNoTax(double netTax);

// ---------------------------------------------------------------------------------------------------
// What the net gift and the net, net gift windows share: the year of gift, the four amounts, the
// ordinary gift's column and the checks.

class GiftTaxForm : public form::CalculatorForm {
protected:
    GiftTaxForm(std::string className, std::string windowCaption, int helpTopic);

    // The year list and the four money fields (with the note about the credit used), in tab order.
    void addGiftInputs(const std::string& parent);
    // The results box: the two column headings and the eight rows, then `extraRows`, then Calculate
    // and Clear.
    void addResultColumns(const std::string& secondHeading, const std::string& doneeCaption, int doneeHelpNet);
    void wireGiftInputs();
    void FormCreateYears();

    // Calculate's reading of the year and the amounts, with the refusals and the published amounts of
    // the year; nothing when the calculation must stop (the window has said why).
    std::optional<GiftInput> readGiftInput();
    // After the results: the warning about a credit used above the year's credit (which does not stop
    // the calculation), and the focus.
    void finishCalculation(const GiftInput& in);
    void writeColumn(form::ResultWriter& out, const GiftColumn& column, bool second);
    void giftReportValues(form::ReportValues& v);
    void clearGiftAmounts();
    // Print: the report of a fresh calculation.
    void calculateAndPreview();

    ExclusionSource exclusions_{*this};

private:
    void transfer_year_stringExit();
    void spouse_exclusionExit();
};

class TForm9 : public GiftTaxForm {
public:
    TForm9();

private:
    void reportValues(form::ReportValues& v) override;
    void calcbuttonClick();
};

}  // namespace arvale::calculators
