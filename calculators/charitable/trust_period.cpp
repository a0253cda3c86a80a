/*
 * Implements the payment-period radio group, which decides which lives, ages, table and term
 * controls a trust window enables and what Calculate reads. period() reads the three buttons each
 * time it is called, so every decision follows the checked button and nothing is cached. apply()
 * re-derives the enabling after each period click or exit, blank count change and setPeriod.
 * startCalculation is Calculate's entry point: it applies the rate, picks the table, reads the
 * rate, then calls readChecked for the period's own measures.
 */
#include "calculators/charitable/trust_period.h"

#include <utility>

#include "calculators/charitable/unitrust_case.h"
#include "core/numbers.h"
#include "shell/form/casefile.h"

namespace arvale::calculators {

namespace {

constexpr const char* kLife = "lifebutton";
constexpr const char* kTerm = "termofyearsbutton";
constexpr const char* kCombo = "combobutton";

}  // namespace

// The term starts at "0", disabled, and refuses more than 20 years.
TrustPeriodGroup::TrustPeriodGroup(form::CalculatorForm& form, form::LivesGroup& lives, Options options)
    : form_(form),
      lives_(lives),
      options_(std::move(options)),
      term_(form, {.name = options_.term,
                   .parent = options_.parent,
                   .initial = "0",
                   .helpContext = 0,
                   .maxYears = 20,
                   .tooLongMessage = "May not exceed 20 years!",
                   .enabled = false}) {}

void TrustPeriodGroup::add() {
    form_.add(form::Group(options_.box, options_.caption, options_.parent));
    form::Control life = form::Radio(kLife, "Life or Lives", options_.box, options_.helpContext);
    life.checked = true;
    form_.add(std::move(life));
    form_.add(form::Radio(kTerm, "Term of Years", options_.box, options_.helpContext));
    form_.add(form::Radio(kCombo, "Shorter of Life or Term", options_.box, options_.helpContext));
    // A click marks the results stale and applies the period; leaving a button only re-applies it.
    for (const char* name : {kLife, kTerm, kCombo}) {
        form_.on(std::string(name) + "Click", [this] {
            form_.MarkResultsStale();
            apply();
        });
        form_.on(std::string(name) + "Exit", [this] { apply(); });
    }
}

void TrustPeriodGroup::wireLives() {
    const std::string count = lives_.countName();
    form_.on(count + "Change", [this, count] {
        // For a blank count, the lives group's handlers are skipped. apply then enables the first
        // age only, because countForEnabling falls back to 1.
        if (form::IsBlank(form_[count].text)) {
            form_.MarkResultsStale();
            apply();
            return;
        }
        lives_.onCountChange();
        if (!livesMeasured()) apply();  // a case file may set the count while the ages are off
    });
    form_.on(count + "Exit", [this, count] {
        if (!form::IsBlank(form_[count].text)) lives_.onCountExit();
    });
    // A blank age is left alone on exit, so no message appears while the user retypes it.
    for (int k = 1; k <= lives_.ageCount(); ++k) {
        const std::string age = lives_.ageName(k);
        form_.on(age + "Exit", [this, age, k] {
            if (!form::IsBlank(form_[age].text)) lives_.onAgeExit(k);
        });
    }
}

void TrustPeriodGroup::addTerm() { term_.add(); }

std::optional<TrustPeriodGroup::Measures> TrustPeriodGroup::readChecked() {
    Measures in;
    // For a term of years, lives stays 0 and ages stays empty.
    if (livesMeasured()) {
        in.lives = lives_.readLives();
        std::optional<std::vector<int>> ages = lives_.readCheckedAges(in.lives);
        if (!ages) return std::nullopt;
        in.ages = std::move(*ages);
    }
    // The term is read only when a term applies; for life or lives it stays 0.
    if (period() != TrustPeriod::LifeOrLives) {
        const std::optional<int> term = term_.readChecked();
        if (!term) return std::nullopt;
        in.term = *term;
    }
    return in;
}

std::optional<TrustPeriodGroup::Start> TrustPeriodGroup::startCalculation(form::RateGroup& rates,
                                                                         form::MortalityGroup& mortality) {
    // A pending rate choice is applied first; if it fails, nothing else is read.
    if (!rates.applyPendingChoice()) return std::nullopt;
    Start start{.period = period(), .i = 0, .measures = {}};
    // The table stays nullptr for a term of years.
    if (livesMeasured()) start.table = &mortality.table();
    // The rate is turned from a percent into a decimal, so 5.2 becomes 0.052.
    start.i = rates.rate() / 100;
    std::optional<Measures> measures = readChecked();
    if (!measures) return std::nullopt;
    start.measures = std::move(*measures);
    return start;
}

void TrustPeriodGroup::reportValues(form::ReportValues& values, const std::string& trust, TrustPeriod calculated,
                                    int lives) const {
    const auto text = [this](const std::string& control) { return form_[control].text; };
    const bool termOfYears = calculated == TrustPeriod::TermOfYears;
    // The heading follows `calculated`, not the buttons now checked, so the report matches the
    // figures even after the period changes.
    values.set("heading", trust + (calculated == TrustPeriod::LifeOrLives ? " for a Life or Lives"
                                   : termOfYears                          ? " for a Term of Years"
                                               : " for Shorter of a Life or Lives or a Term of Years"));
    values.set("agelabel", lives > 1 ? "Ages:" : "Age:");
    values.set("term", calculated == TrustPeriod::LifeOrLives ? "N/A" : text(options_.term));
    values.set("age1", termOfYears ? "N/A" : text(lives_.ageName(1)));
    // Ages beyond `lives`, and every age for a term of years, are printed blank; age 1 alone shows
    // "N/A" instead.
    for (int k = 2; k <= lives_.ageCount(); ++k)
        values.set("age" + std::to_string(k), !termOfYears && k <= lives ? text(lives_.ageName(k)) : "");
}

void TrustPeriodGroup::reset() { form_.setChecked(kLife); }

TrustPeriod TrustPeriodGroup::period() const {
    // Term of years is tested before shorter-of; with neither checked the period is life or lives.
    if (form_[kTerm].checked) return TrustPeriod::TermOfYears;
    if (form_[kCombo].checked) return TrustPeriod::ShorterOf;
    return TrustPeriod::LifeOrLives;
}

int TrustPeriodGroup::code() const {
    switch (period()) {
    case TrustPeriod::TermOfYears: return kPeriodTermOfYears;
    case TrustPeriod::ShorterOf: return kPeriodShorterOf;
    case TrustPeriod::LifeOrLives: break;
    }
    return kPeriodLifeOrLives;
}

bool TrustPeriodGroup::setPeriod(int code) {
    const char* name = code == kPeriodTermOfYears ? kTerm
                       : code == kPeriodShorterOf ? kCombo
                       : code == kPeriodLifeOrLives ? kLife
                                                    : nullptr;
    // An unknown code leaves the buttons and the enabling untouched.
    if (!name) return false;
    form_.setChecked(name);
    apply();
    return true;
}

form::CaseField TrustPeriodGroup::caseField() {
    return {[this] { return static_cast<double>(code()); },
            [this](double v) {
                // The stored double must equal a code exactly; any other value, such as 2.5 or 0,
                // leaves the period as it was.
                for (int c : {kPeriodTermOfYears, kPeriodShorterOf, kPeriodLifeOrLives})
                    if (v == c) setPeriod(c);
            }};
}

int TrustPeriodGroup::countForEnabling() const {
    try {
        // Text that cannot be read as a number (including a blank field) falls back to 1.
        return StrToInt(form_[lives_.countName()].text);
    } catch (const ConvertError&) {
        return 1;  // nothing readable yet: the first age only
    }
}

void TrustPeriodGroup::apply() {
    const bool lives = livesMeasured();
    const bool term = period() != TrustPeriod::LifeOrLives;
    const auto enable = [this](const std::string& name, bool on, bool coloured) {
        form::Control& c = form_[name];
        c.enabled = on;
        if (coloured) c.colour = on ? form::colour::White : form::colour::Silver;
    };
    enable(options_.mortalityBox, lives, false);
    enable(lives_.countName(), lives, false);
    enable(lives_.ageName(1), lives, true);
    // When no lives are measured, 0 is passed in place of the count.
    lives_.applyEnabling(lives ? countForEnabling() : 0);
    for (const std::string& name : options_.lifeOnly) enable(name, lives, false);
    // The term is coloured white or silver along with its enabled state.
    enable(options_.term, term, true);
}

}  // namespace arvale::calculators
