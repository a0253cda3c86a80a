/*
 * Computes the present value of a shark-fin payment schedule and the final payment that zeroes it
 * out, and builds the hidden box of forty yearly payment fields. Each field's kept amount is made
 * equal to the text it shows. add declares the controls and wires every handler, so it must run
 * before open, payments or any handler. open then shows the box and enables the years of the term.
 * In percentage mode, leaving year 1 grows the later years from it, using the increase read when
 * the increase field was last left. "Click to calculate" only calls back into the window through
 * options.calculate; the zero-out arithmetic itself lives in the free functions.
 */
#include "calculators/charitable/shark_fin.h"

#include <algorithm>
#include <utility>

#include "core/numbers.h"
#include "shell/form/casefile.h"

namespace arvale::calculators {

double SharkFinPresentValue(std::span<const double> payments, double i, double adjustment) {
    // The yearly discount factor 1 / (1 + i) is taken in long double, and the loop raises it to
    // the k-th power.
    const Powers v(Divide(1.0L, 1.0L + static_cast<long double>(i)));
    double sum = 0;
    // k runs from 1, so the payment at index k - 1 is discounted k full years. For example, {100,
    // 200} at i = 0.05 gives 100/1.05 + 200/1.1025 ≈ 95.24 + 181.41 = 276.65, times the
    // adjustment. An empty span gives 0.
    for (std::size_t k = 1; k <= payments.size(); ++k)
        sum = static_cast<double>(sum + static_cast<long double>(payments[k - 1]) * v(static_cast<long double>(k)) * adjustment);
    return Checked(sum);
}

double ZeroedOutFinalPayment(std::span<const double> payments, double contribution, double i, double adjustment) {
    const std::size_t n = payments.size();
    // Only the first n - 1 payments count here; whatever the last element holds is ignored and
    // replaced by the solved payment.
    const double before = SharkFinPresentValue(payments.first(n - 1), i, adjustment);
    const long double last = Power(Divide(1.0L, 1.0L + static_cast<long double>(i)), static_cast<long double>(n)) * adjustment;
    // The last payment solves contribution = before + P_n v^n adjustment. For example, with
    // contribution 1000, before = 276.65 for two payments, i = 0.05 and n = 3: P_3 = 723.35 /
    // 0.863838 ≈ 837.37.
    return Checked(static_cast<double>(Divide(static_cast<long double>(contribution) - before, last)));
}

std::vector<double> GrowingPayments(double first, double increase, int count) {
    std::vector<double> p;
    // std::max keeps a negative count from being converted into a huge reservation; such a count
    // gives an empty vector.
    p.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k)
        p.push_back(k == 0 ? first : Checked(static_cast<double>(static_cast<long double>(p.back()) * (1.0L + increase))));
    return p;
}

// ---------------------------------------------------------------------------------------------------

namespace {

// Handlers are registered under these names plus "Click" or "Exit", so renaming a control also
// detaches its handlers.
constexpr const char* kBox = "sharkbox";
constexpr const char* kDollars = "dollar_entry";
constexpr const char* kPercent = "percent_entry";
constexpr const char* kIncrease = "Increase_percent";
constexpr const char* kIncreaseLabel = "increase_label";
constexpr const char* kZeroOut = "zerocalcbox";
constexpr const char* kZeroOutButton = "zerocalcbutton";
constexpr const char* kDone = "shark_button";

// An amount as a money field reads it back: the first "$" and every "," dropped.
double ReadAmount(std::string text) {
    // Only the first "$" is removed, while every comma is removed.
    if (auto dollar = text.find('$'); dollar != std::string::npos) text.erase(dollar, 1);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return StrToFloat(text);
}

}  // namespace

SharkFinBox::SharkFinBox(form::CalculatorForm& form, Options options) : form_(form), options_(std::move(options)) {}

void SharkFinBox::add() {
    form::Control box = form::Group(kBox, "Annual Annuity Payments", options_.parent);
    // The box stays hidden until open shows it.
    box.visible = false;
    form_.add(std::move(box));
    // Four columns of ten years, so the Tab key runs down a column and on to the next.
    for (int column = 0; column < 4; ++column) {
        const std::string panelName = "sharkcolumn" + std::to_string(column + 1);
        form::Control panel = form::Panel(panelName, kBox);
        panel.sameRow = column > 0;
        form_.add(std::move(panel));
        // Column c holds years 10c + 1 to 10c + 10, so column 0 holds years 1–10 and column 3
        // holds years 31–40.
        for (int year = column * 10 + 1; year <= column * 10 + 10; ++year) {
            form::Control field = form::MoneyEdit(yearName(year), "Year " + std::to_string(year), panelName);
            // Year 1 is always editable. Later years start at 0, disabled and silver, until
            // enableYears admits them.
            if (year > 1) {
                field.text = "0";
                field.enabled = false;
                field.colour = form::colour::Silver;
            }
            form_.add(std::move(field));
            // Year 1 gets a handler of its own because, in percentage mode, leaving it fills the
            // later years.
            if (year == 1)
                form_.on("year1Exit", [this] { year1Exit(); });
            else
                form_.on(yearName(year) + "Exit", [this, year] { yearExit(year); });
        }
    }
    form_.add(form::Panel("entrypanel", kBox));
    form::Control dollars = form::Radio(kDollars, "Use dollar amounts", "entrypanel");
    // Dollar amounts are the default, so the increase controls below start disabled.
    dollars.checked = true;
    form_.add(std::move(dollars));
    form_.add(form::Radio(kPercent, "Use percentage increases", "entrypanel"));
    form::Control label = form::Label(kIncreaseLabel, "Annual Percentage Increase", "entrypanel");
    label.enabled = false;
    form_.add(std::move(label));
    form::Control increase = form::Edit(kIncrease, "", "entrypanel", 6);
    increase.text = "0";
    increase.enabled = false;
    increase.colour = form::colour::Silver;
    increase.sameRow = true;
    form_.add(std::move(increase));
    form::Control percent = form::Label("increasepercentlabel", "%", "entrypanel");
    percent.sameRow = true;
    form_.add(std::move(percent));
    form_.add(form::Check(kZeroOut, "Zero out final payment", "entrypanel"));
    form::Control zeroOutButton = form::Button(kZeroOutButton, "Click to calculate", "entrypanel");
    // The button stays disabled until the zero-out box is checked (see zerocalcboxClick).
    zeroOutButton.enabled = false;
    zeroOutButton.sameRow = true;
    form_.add(std::move(zeroOutButton));
    form_.add(form::Button(kDone, "Click when Done", "entrypanel"));

    form_.on(std::string(kDollars) + "Click", [this] { entryModeClick(false); });
    form_.on(std::string(kPercent) + "Click", [this] { entryModeClick(true); });
    form_.on(std::string(kDollars) + "Exit", [this] { dollar_entryExit(); });
    form_.on(std::string(kIncrease) + "Exit", [this] { Increase_percentExit(); });
    form_.on(std::string(kZeroOut) + "Click", [this] { zerocalcboxClick(); });
    form_.on(std::string(kZeroOutButton) + "Click", [this] {
        // An empty std::function would throw if called, so an unset calculate makes the button do
        // nothing.
        if (options_.calculate) options_.calculate();
    });
    form_.on(std::string(kDone) + "Click", [this] { done(); });
}

void SharkFinBox::enableYears(int term) {
    for (int year = 2; year <= kYears; ++year) {
        form::Control& field = form_[yearName(year)];
        // A year is enabled when it is no later than the term. A term of 5 enables years 2–5; a
        // term of 0 or below disables every year from 2 on.
        field.enabled = term > year - 1;
        field.colour = field.enabled ? form::colour::White : form::colour::Silver;
    }
}

void SharkFinBox::open(int term) {
    form_[kBox].visible = true;
    enableYears(term);
    form_.MarkResultsStale();
    // Each enabled year is read from its text and shown again, so its kept amount matches what it
    // shows. Disabled years keep whatever amount they hold.
    for (int year = 2; year <= kYears; ++year)
        if (form_[yearName(year)].enabled) setPayment(year, ReadAmount(form_[yearName(year)].text));
}

void SharkFinBox::done() {
    form_.MarkResultsStale();
    hide();
    if (!options_.focusWhenDone.empty()) form_.setFocus(options_.focusWhenDone);
}

void SharkFinBox::hide() { form_[kBox].visible = false; }

bool SharkFinBox::showing() const { return form_[kBox].visible; }

std::vector<double> SharkFinBox::payments(int n) const {
    std::vector<double> p;
    // n is capped at 40, and n ≤ 0 gives an empty vector. Amounts are taken as kept, without
    // rereading the text.
    for (int year = 1; year <= std::min(n, kYears); ++year) p.push_back(form_[yearName(year)].amount);
    return p;
}

void SharkFinBox::setPayment(int year, double amount) {
    // What the field shows is the payment: leaving the field reads the shown amount back.
    const std::string shown = FormatCurrency(amount);
    form::Control& field = form_[yearName(year)];
    // The amount is read back from the formatted text, so a grown payment with many decimals keeps
    // only the shown cents.
    field.amount = ReadAmount(shown);
    field.edited = false;
    form_.setText(field.name, shown);
}

bool SharkFinBox::zeroOut() const { return form_[kZeroOut].checked; }

void SharkFinBox::clearZeroOut() { form_.setChecked(kZeroOut, false); }

form::CaseField SharkFinBox::caseField(int year) { return form::MoneyField(form_, yearName(year)); }

// The user's text is read and shown again in money format.
void SharkFinBox::yearExit(int year) { setPayment(year, ReadAmount(form_[yearName(year)].text)); }

void SharkFinBox::year1Exit() {
    yearExit(1);
    // In dollar mode, leaving year 1 only moves the focus on to year 2.
    if (!form_[kPercent].checked) {
        form_.setFocus(yearName(2));
        return;
    }
    // Year 2 always follows the first; later years while they lie within the term (the enabled ones).
    const std::vector<double> grown = GrowingPayments(form_["year1"].amount, increase_, kYears);
    std::string last;
    for (int year = 2; year <= kYears; ++year) {
        // Year 2 is always written, even when disabled for a one-year term. Filling stops at the
        // first later year outside the term.
        if (year > 2 && !form_[yearName(year)].enabled) break;
        setPayment(year, grown[static_cast<std::size_t>(year - 1)]);
        if (form_[yearName(year)].enabled) last = yearName(year);
    }
    // The focus goes to the last enabled year filled. With a one-year term none was filled, so the
    // focus stays where it was.
    if (!last.empty()) form_.setFocus(last);
}

void SharkFinBox::entryModeClick(bool percent) {
    form::Control& increase = form_[kIncrease];
    increase.enabled = percent;
    increase.colour = percent ? form::colour::White : form::colour::Silver;
    form_[kIncreaseLabel].enabled = percent;
    // Only dollar mode re-enables year 1 here; in percentage mode that waits until the increase
    // field is left.
    if (!percent) form_["year1"].enabled = true;
    form_.setFocus(percent ? kIncrease : "year1");
}

void SharkFinBox::dollar_entryExit() {
    // Leaving the two choices with dollar amounts checked makes the first year ready for entry. The
    // focus stays where the user moved it: taken to the first year, it would swallow a click on the
    // zero-out box or on "Click when Done".
    if (form_[kDollars].checked) form_["year1"].enabled = true;
}

void SharkFinBox::Increase_percentExit() {
    // Text such as "5" becomes 0.05, divided in long double.
    increase_ = static_cast<double>(static_cast<long double>(StrToFloat(form_[kIncrease].text)) / 100);
    form_["year1"].enabled = true;
    form_.setFocus("year1");
}

// The calculate button is enabled exactly while the box is checked.
void SharkFinBox::zerocalcboxClick() { form_[kZeroOutButton].enabled = form_[kZeroOut].checked; }

}  // namespace arvale::calculators
