/*
 * Prices a self-cancelling installment note under a mortality table and runs the window that shows
 * it. For one of three payment patterns, Scin finds how far the note's principal, or else its
 * interest rate, must rise so that payments that stop at the seller's death are worth the amount
 * of the note. It then builds a year-by-year schedule for each of the two answers. The form reads
 * the inputs, refuses those out of range and calls Scin. It writes the premiums on two tabs, each
 * with its grid; a change of tab, a print or a preview calculates first when the results are out
 * of date.
 */
#include "calculators/grantor/scin.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/factors.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

// The level payment that amortizes 1 at rate R over n years.
long double LevelPayment(long double rate, int n) {
    // Example: a rate of 0.05 over 2 years gives grown = 1.1025 and a payment of 0.05 × 1.1025 /
    // 0.1025 ≈ 0.537805 per unit of principal.
    const long double grown = Power(1.0L + rate, n);
    return Divide(rate * grown, grown - 1.0L);
}

// The rate at which the level payment on P over n years is `target`: scanned down from 1000
// percent in steps of 0.1, 0.01 and 0.001 (each time stepping back up a little), then by 0.0000001
// until the payment is within a cent, as the published worksheets do it. A target no positive rate
// reaches (the payment at a rate of 0 is P/n) gives 0; every scan is bounded.
long double RateForPayment(long double target, long double principal, int n) {
    // P = 100,000, n = 10 and a target of 10,000 give 10,000 × 10 ≤ 100,000, so the result is 0.
    if (target * n <= principal) return 0;
    const auto payment = [&](long double rate) { return principal * LevelPayment(rate, n); };
    long double rate = 10;
    // Each coarse scan stops at the first rate whose payment falls below the target. It then steps
    // back up by a little more than its step, so the next, finer scan starts above the point where
    // the payment crosses the target.
    for (const auto& [down, up] : {std::pair{0.1L, 0.11L}, std::pair{0.01L, 0.011L}, std::pair{0.001L, 0.0015L}}) {
        for (int step = 0; step < 100000 && rate > down && payment(rate) >= target; ++step) rate -= down;
        rate += up;
    }
    // The rate is lowered after its payment is taken, so the rate returned is one step of
    // 0.0000001 below the first rate whose payment came within a cent of the target.
    for (int step = 0; step < 10000000 && rate > 0; ++step) {
        const long double paid = payment(rate);
        rate -= 0.0000001L;
        if (paid < target + 0.01L) break;
    }
    return Round(rate, 8);
}

}  // namespace

ScinResults Scin(const ScinInput& in) {
    const MortalityTable& table = *in.table;
    const int n = in.term;
    const long double i = in.i, r = in.marketRate, p = in.principal;
    // annuity(years) is the table's term-or-life income factor for the seller's age divided by i.
    const auto annuity = [&](int years) { return Divide(TermOrLifeIncomeFactor(table, in.age, years, in.i), i); };
    ScinResults out;
    long double total = p, rate = 0;
    switch (in.type) {
    case NoteType::SelfAmortizing: {
        // Self-amortizing: target is the yearly payment worth P once death cancels it, with the
        // factor cut to 4 decimals first. F' is what that payment repays over n years at the
        // market rate r. The rate with premium is the one at which P alone needs the same payment.
        const double af = Round(annuity(n), 4);
        const long double target = Divide(p, af);
        total = target * Divide(1.0L - Power(1.0L + r, -n), r);
        rate = RateForPayment(target, p, n);
        out.rateDecimals = 4;
        break;
    }
    case NoteType::InterestOnly: {
        // Interest-only: discount is the present value of the face, paid at the end of the term if
        // the seller lives. The rate solves rate·a + discount = 1, which keeps the note at its
        // face. The total solves F'·(r·a + discount) = P.
        const long double discount = SurvivalRatio(table, in.age, n) * Power(Divide(1.0L, 1.0L + i), n);
        const long double a = annuity(n);
        rate = Divide(1.0L - discount, a);
        total = Divide(p, discount + r * a);
        break;
    }
    case NoteType::LevelPrincipal: {
        // Level principal: weighted adds the rounded factors for the remaining terms n, n-1, …, 1,
        // the first weighted by 1 + r and the rest by r. For n = 3 it is (1 + r)·a3 + r·a2 + r·a1,
        // and F' is 3P over that sum.
        long double weighted = 0, sum = 0;
        const long double first = annuity(n);
        for (int j = 0; j < n; ++j) {
            const long double a = annuity(n - j);
            weighted += Round(a, 4) * (j == 0 ? 1.0L + r : r);
            sum += a;
        }
        total = Divide(p * n, weighted);
        rate = Round(Divide(n - first, sum), 5);
        break;
    }
    }
    out.principalPremium = static_cast<double>(total - p);
    // A premium under a dollar counts as none, or under zero for an interest-only note. For a
    // self-amortizing note, 100,000.60 on a note of 100,000 shows 0 and the face stays P. For
    // level principal the rate also falls back to r.
    if (out.principalPremium < (in.type == NoteType::InterestOnly ? 0.0 : 1.0)) {
        out.principalPremium = 0;
        total = p;
        if (in.type == NoteType::LevelPrincipal) rate = r;
    }
    out.totalPrincipal = Checked(static_cast<double>(total));
    // A negative rate with premium is shown as 0.
    out.rateWithPremium = Checked(static_cast<double>(std::max(0.0L, rate)));

    // The schedules: on F' at the market rate, and on P at the rate with its premium.
    // Only a self-amortizing note has a level payment (and needs a market rate above 0 for it).
    const long double levelPayment = in.type == NoteType::SelfAmortizing ? total * LevelPayment(r, n) : 0.0L;
    const auto schedule = [&](long double face, long double q) {
        ScinSchedule s;
        long double balance = face, interestSum = 0;
        for (int k = 1; k <= n; ++k) {
            ScinRow row;
            const long double interest = balance * q;
            long double payment, principal;
            switch (in.type) {
            case NoteType::SelfAmortizing: payment = levelPayment, principal = payment - interest; break;
            case NoteType::InterestOnly:
                principal = k == n ? face : 0.0L;
                payment = face * q + principal;
                break;
            case NoteType::LevelPrincipal:
            default: principal = face / n, payment = principal + interest; break;
            }
            // Each principal payment is split in the ratio of face less basis to face. A face of
            // 100,000, a basis of 40,000 and a principal of 10,000 give a gain of 6,000 and a
            // basis of 4,000.
            const long double gain = principal * (1.0L - Divide(in.basis, face));
            balance -= principal;
            interestSum += interest;
            row.payment = static_cast<double>(payment);
            row.interest = static_cast<double>(interest);
            row.gain = static_cast<double>(gain);
            row.basis = static_cast<double>(principal - gain);
            row.principal = static_cast<double>(principal);
            row.balance = static_cast<double>(balance);
            s.years.push_back(row);
        }
        // Total payments are n level payments; or n coupons plus the face; or all the interest
        // plus the face. The totals row carries the whole gain, the basis and the face, with a
        // balance of 0.
        const long double payments = in.type == NoteType::SelfAmortizing ? n * levelPayment
                                     : in.type == NoteType::InterestOnly ? n * face * q + face
                                                                         : interestSum + face;
        s.totals = {static_cast<double>(payments), static_cast<double>(interestSum),
                    static_cast<double>(face - in.basis), in.basis, static_cast<double>(face), 0};
        return s;
    };
    // The principal premium's schedule runs on F' at the market rate, and the interest premium's
    // on P at the higher of the premium rate and r.
    out.principalSchedule = schedule(total, r);
    out.interestSchedule = schedule(p, std::max<long double>(out.rateWithPremium, r));
    return out;
}

// ---------------------------------------------------------------------------------------------------

namespace {

constexpr const char* kPages = "TabbedNotebook1";
constexpr const char* kMarketRate = "noterate";
constexpr const char* kAge = "agestring";
constexpr const char* kTerm = "termstring";
constexpr const char* kPrincipal = "principalstring";
constexpr const char* kBasis = "basisstring";
constexpr const char* kTermMessage = "Impermissible term length";

// Each entry ties a note type to its radio button, its caption and its schedule title. NoteOf and
// noteType search this table, and both fall back to the self-amortizing note when nothing matches.
struct Note {
    NoteType type;
    const char* button;
    const char* caption;
    const char* schedule;  // the schedule's title, before " with Principal Premium" / " with Interest Premium"
};
constexpr Note kNotes[] = {
    {NoteType::SelfAmortizing, "selfbutton", "Self-Amortizing Note", "Self-Amortizing Note Payment Schedule"},
    {NoteType::InterestOnly, "interestbutton", "Interest-Only Note", "Interest-Only Note Payment Schedule"},
    {NoteType::LevelPrincipal, "levelbutton", "Level Principal Payments",
     "Level Principal Payments Note Payment Schedule"},
};

const Note& NoteOf(NoteType type) {
    for (const Note& n : kNotes)
        if (n.type == type) return n;
    return kNotes[0];
}

form::Control ScheduleGrid(const char* name, const char* page) {
    // The grid has two fixed heading rows and seven columns, each 130 wide; writeSchedule sizes
    // and fills them.
    form::Control g = form::Grid(name, page);
    g.fixedRows = 2;
    g.fontColour = form::colour::Navy;
    g.colWidths = std::vector<int>(7, 130);
    return g;
}

}  // namespace

Tformscin::Tformscin()
    : CalculatorForm("Tformscin", "Self-Cancelling Installment Note ", 117),
      rates_(*this),
      mortality_(*this, {.parent = "assumptionsbox", .helpContext = 25}) {
    addFrame("SELF-CANCELLING INSTALLMENT NOTE (\"SCIN\")",
             {{"BitBtn1", form::FrameAction::Open, "Open File"},
              {"BitBtn2", form::FrameAction::Save, "Save File"},
              {"BitBtn3", form::FrameAction::Preview, "Print File"},
              {"BitBtn4", form::FrameAction::RatesPage, "7520 Rates"},
              {"BitBtn6", form::FrameAction::Calculator, "Calculator"},
              {"BitBtn7", form::FrameAction::NearestAge, "Nearest Age Calculator"}},
             {.previewCaption = "&Print"});
    add(form::Pages(kPages));
    add(form::Page("assumptionspage", "&Assumptions", kPages));
    add(form::Page("principalpage", "Results with &Principal Premium", kPages));
    add(form::Page("interestpage", "Results with &Interest Premium", kPages));

    add(form::Group("assumptionsbox", "Assumptions", "assumptionspage"));
    rates_.add({.parent = "assumptionsbox",
                .rateLabel = "Interest Rate",
                .firstInputAfterRate = kMarketRate,
                .checkTable = [this](int code) { mortality_.checkTableForCode(code); }});
    form::Control market =
        form::Edit(kMarketRate, "Market Interest Rate of Note \nWithout Risk Premium", "assumptionsbox", 6);
    // The market rate starts at 0, which Calculate refuses for a self-amortizing note.
    market.text = std::string(1, '0');
    add(std::move(market));
    form::Control percent = form::Label("noteratepercentlabel", "%", "assumptionsbox");
    percent.sameRow = true;
    add(std::move(percent));
    form::Control age = form::Edit(kAge, " Age of Seller", "assumptionsbox", 3, 20);
    age.text = std::string(1, '0');
    age.ageField = true;
    add(std::move(age));
    form::Control term = form::Edit(kTerm, "Term of Note", "assumptionsbox", 2, 22);
    term.text = std::string(1, '0');
    add(std::move(term));
    add(form::MoneyEdit(kPrincipal, "Amount of Note", "assumptionsbox"));
    add(form::MoneyEdit(kBasis, "Basis of Property", "assumptionsbox"));
    add(form::Group("notebox", "Payment Assumptions", "assumptionsbox"));
    for (const Note& n : kNotes) {
        form::Control button = form::Radio(n.button, n.caption, "notebox");
        button.checked = n.type == NoteType::SelfAmortizing;
        add(std::move(button));
        // A change of note type marks the results out of date, like any other input.
        on(std::string(n.button) + "Click", [this] { MarkResultsStale(); });
    }
    mortality_.add();

    addResultsBox({.box = "principalbox", .caption = "Results", .parent = "principalpage", .besideAssumptions = false});
    addResult({"prinlabel", "Principal Premium:"}, "principalbox");
    addResult({"Totalprinlabel", "Total Principal \nwith Premium:"}, "principalbox");
    add(ScheduleGrid("principalgrid", "principalpage"));
    addResultsBox({.box = "interestbox", .caption = "Results", .parent = "interestpage", .besideAssumptions = false});
    addResult({"interestpremium", "Interest Premium:"}, "interestbox");
    addResult({"totalrate", "Interest Rate\n with Risk Premium:"}, "interestbox");
    add(ScheduleGrid("interestgrid", "interestpage"));
    addCalculateRow({.box = "assumptionsbox", .clear = "clearbutton"});
    (*this)[calcButton].visible = false;  // the tabs calculate

    caseFile = {.extension = "qvn",
                .filter = "SCIN|*.qvn",
                .code = 101,
                .width = form::CaseWidth::Real48,
                .wrongCodeMessage = "Wrong input for this factor"};
    // The radio buttons are saved as 1, 2 or 3 for self-amortizing, interest-only and level
    // principal.
    caseFile.fields = {
        form::FixedField(*this, "interestrate", 1),
        form::TextField(*this, kAge),
        form::TextField(*this, kMarketRate),
        form::FixedField(*this, kTerm, 0),
        form::MoneyField(*this, kPrincipal),
        form::MoneyField(*this, kBasis),
        form::RadioField(*this, {{"selfbutton", 1}, {"interestbutton", 2}, {"levelbutton", 3}}),
        mortality_.caseField(),
    };
    reportTemplate = "scin";
    // The report draws its two tables from the two grids.
    reportDataSets["frxUserDataSet1"] = "principalgrid";
    reportDataSets["frxUserDataSet2"] = "interestgrid";

    on("FormCreate", [this] {
        rates_.create();
        mortality_.reset();
        // Until the first calculation, each grid holds only its two heading rows.
        for (const char* grid : {"principalgrid", "interestgrid"}) (*this)[grid].setGridSize(7, 2);
    });
    on("FormActivate", [this] { rates_.activate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] {
        for (const char* name : {"interestrate", kMarketRate, kAge, kTerm}) setText(name, "");
        clearAmount(kPrincipal);
        clearAmount(kBasis);
        setChecked("selfbutton");
        mortality_.reset();
        setFocus(firstInput);
    });
    // A tab calculates what is out of date before it shows the schedules.
    on("TabbedNotebook1Change", [this] {
        // The hidden Calculate button's caption is the only sign that an input has changed since
        // the last calculation.
        if ((*this)[calcButton].caption == form::kRecalculateCaption) fire(calcButton + "Click");
    });
    for (const char* name : {kMarketRate, kAge, kTerm, kPrincipal, kBasis})
        on(std::string(name) + "Change", [this] { MarkResultsStale(); });
    on("agestringExit", [this] {
        if (form::IsBlank((*this)[kAge].text)) return;
        const int years = StrToInt((*this)[kAge].text);
        // Ages 0 through 109 pass; a blank field is left for Calculate.
        if (years >= 0 && years < 110) return;
        error("Maximum Age = 109!");
        setFocus(kAge);
    });
    on("termstringExit", [this] { termstringExit(); });
    // Print, from the toolbar or the menu, calculates before it previews.
    on("BitBtn3Click", [this] { calculateAndPreview(); });
    on("Print1Click", [this] { calculateAndPreview(); });
}

void Tformscin::MarkResultsStale() {
    CalculatorForm::MarkResultsStale();
    // The premiums stay readable while the inputs change; only the caption and Save say they are old.
    for (const char* name : {"prinlabel", "Totalprinlabel", "interestpremium", "totalrate"})
        (*this)[name].colour = form::colour::White;
}

void Tformscin::termstringExit() {
    if (form::IsBlank((*this)[kTerm].text)) return;
    // A term outside 1..99 is reported, and the check against life expectancy still runs if the
    // age reads as a number from 0 to 109.
    const int n = StrToInt((*this)[kTerm].text);
    if (n <= 0 || n >= 100) error(kTermMessage);  // said; the focus goes where the user moved it
    int age = 0;
    try {
        // A blank or non-numeric age makes StrToInt throw.
        age = StrToInt((*this)[kAge].text);
    } catch (const ConvertError&) {
        return;  // no age yet to measure the term against
    }
    if (age < 0 || age > 109) return;
    if (n > LifeExpectancy(mortality_.table(), age)) {
        // A warning: the case still calculates, and the focus goes on where the user moved it
        // (held in the field, the term could never be left).
        message(form::MessageKind::Warning, "Trust term must be less than grantor's life expectancy!");
    }
}

NoteType Tformscin::noteType() const {
    // The first checked button decides; with none checked the note counts as self-amortizing.
    for (const Note& n : kNotes)
        if ((*this)[n.button].checked) return n.type;
    return NoteType::SelfAmortizing;
}

void Tformscin::calculateAndPreview() {
    fire(calcButton + "Click");
    // Only results the calculation left current are previewed, so a refused input brings no
    // report.
    if (resultsCurrent()) PreviewReport();
}

void Tformscin::calcbuttonClick() {
    // A pending rate choice that cannot be applied stops the calculation before any input is read.
    if (!rates_.applyPendingChoice()) return;
    ScinInput in;
    in.table = &mortality_.table();
    in.i = rates_.rate() / 100;
    // The market rate is typed as a percent, like the rate above it.
    in.marketRate = StrToFloat((*this)[kMarketRate].text) / 100;
    in.age = StrToInt((*this)[kAge].text);
    in.term = StrToInt((*this)[kTerm].text);
    in.principal = amount(kPrincipal);
    in.basis = amount(kBasis);
    in.type = noteType();
    if (in.age < 0 || in.age > 109) return (void)refuse(kAge, "Maximum Age = 109!");
    if (in.term <= 0 || in.term >= 100) return (void)refuse(kTerm, kTermMessage);
    // Without a market rate the level payment of a self-amortizing note divides by nothing, and
    // without a face the gain of each payment cannot be apportioned.
    if (in.type == NoteType::SelfAmortizing && !(in.marketRate > 0))
        return (void)refuse(kMarketRate, "Enter a market interest rate greater than zero.");
    if (!(in.principal > 0)) return (void)refuse(kPrincipal, "Enter an amount of note greater than zero.");

    const ScinResults r = Scin(in);
    const int d = r.rateDecimals;
    // Rates are compared in percent. A rate with premium of 0.0712 against a market rate of 6
    // gives 7.12 > 6. With the self-amortizing note's 4 decimals that shows an interest premium of
    // 1.1200% and a total rate of 7.1200%.
    const double withPremium = 100.0 * r.rateWithPremium, market = 100.0 * in.marketRate;
    const bool higher = withPremium > market;
    form::ResultWriter out(*this);
    out.currency("prinlabel", r.principalPremium, 0).currency("Totalprinlabel", r.totalPrincipal, 0);
    // Level principal shows a rate difference whenever its principal premium is not zero. The
    // other types show one only when the rate is higher; otherwise their total rate is the market
    // rate.
    if (in.type == NoteType::LevelPrincipal)
        out.text("interestpremium", r.principalPremium == 0 ? "0" : FormatFixed(withPremium - market, d) + "%");
    else
        out.text("interestpremium", higher ? FormatFixed(withPremium - market, d) + "%" : "0");
    out.text("totalrate", FormatFixed(in.type == NoteType::LevelPrincipal || higher ? withPremium : market, d) + "%");
    out.commit();
    writeSchedule("principalgrid", r.principalSchedule, in.term);
    writeSchedule("interestgrid", r.interestSchedule, in.term);
    // The focus goes back to the first input only while the Assumptions tab is in front.
    if ((*this)[kPages].pageIndex == 0) setFocus(firstInput);
}

void Tformscin::writeSchedule(const char* name, const ScinSchedule& s, int term) {
    form::Control& g = (*this)[name];
    // A term of 10 gives 16 rows: headings in rows 0 and 1, row 2 blank, years in rows 3 to 12,
    // the rule in 13, totals in 14 and row 15 empty.
    g.setGridSize(7, term + 6);
    g.clearCells();
    const char* top[] = {"Year", "Payment", "Interest", "Principal", "Principal", "Principal", "Principal"};
    const char* second[] = {"", "", " Paid", " Gain", " Basis", " Paid", "Balance"};
    for (int c = 0; c < 7; ++c) {
        g.setCell(c, 0, top[c]);
        g.setCell(c, 1, second[c]);
    }
    const auto money = [](double v) { return FormatCurrency(v, 0); };
    for (int k = 1; k <= term; ++k) {
        const ScinRow& y = s.years[static_cast<std::size_t>(k - 1)];
        // Columns 1 to 6 take payment, interest, gain, basis, principal and balance, under the two
        // heading rows written above.
        const double cells[] = {y.payment, y.interest, y.gain, y.basis, y.principal, y.balance};
        g.setCell(0, k + 2, std::to_string(k));
        for (int c = 0; c < 6; ++c) g.setCell(c + 1, k + 2, money(cells[c]));
    }
    for (int c = 1; c <= 5; ++c) g.setCell(c, term + 3, "========");
    g.setCell(0, term + 4, "TOTALS");
    // The totals fill columns 1 to 5; the balance column stays empty.
    const double totals[] = {s.totals.payment, s.totals.interest, s.totals.gain, s.totals.basis, s.totals.principal};
    for (int c = 0; c < 5; ++c) g.setCell(c + 1, term + 4, money(totals[c]));
}

void Tformscin::reportValues(form::ReportValues& v) {
    const Note& note = NoteOf(noteType());
    v.fields({{"interest", "interestrate"},
              {"term", kTerm},
              {"age", kAge},
              {"amount", kPrincipal},
              {"basis", kBasis},
              {"prinpremium", "prinlabel"},
              {"printotal", "Totalprinlabel"},
              {"interestpremium", "interestpremium"},
              {"interesttotal", "totalrate"}})
        .set("mktrate", (*this)[kMarketRate].text + "  %")
        .set("notetype", note.caption)
        .set("header", std::string(note.schedule) + " with Principal Premium")
        .set("header2", std::string(note.schedule) + " with Interest Premium")
        .set("mortalitytable", mortality_.tableName());
}

ARVALE_REGISTER_WINDOW(Tformscin, "SelfcancellingInstallmentNotes1");

}  // namespace arvale::calculators
