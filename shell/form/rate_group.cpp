#include "shell/form/rate_group.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/numbers.h"
#include "rates/learnt_rates.h"
#include "rates/rate_client.h"

namespace arvale::form {

namespace {

constexpr const char* kRate = "interestrate";
constexpr const char* kMonthLabel = "monthlabel";
constexpr const char* kRateBox = "findratebox";
constexpr const char* kPanel = "datepanel";
constexpr const char* kMonthPicker = "Monthpicker";
constexpr const char* kYearPicker = "yearpicker";
constexpr const char* kChoiceBox = "Rate_box";
constexpr const char* kChoiceButtons[3] = {"rate_1_button", "rate_2_button", "rate_3_button"};

// Every multiple of 0.2 from 1.0 to 26.0, as the published rates are written: formatted once, as
// every window with a rate group lists them.
const std::vector<std::string>& RateItems() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> list;
        for (int tenths = 10; tenths <= 260; tenths += 2) list.push_back(FormatFixed(tenths / 10.0, 1));
        return list;
    }();
    return items;
}

std::vector<std::string> MonthItems() {
    std::vector<std::string> items;
    for (int m = 1; m <= 12; ++m) items.push_back(rates::MonthName(m));
    return items;
}

// A server that ends its reply with a line break still means the same rate.
std::string Trimmed(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string NotIssuedMessage(int month) { return rates::MonthName(month) + " rate not issued yet"; }

int Key(rates::YearMonth ym) { return ym.year * 12 + (ym.month - 1); }

std::string MonthAndYear(rates::YearMonth ym) { return rates::MonthName(ym.month) + " " + std::to_string(ym.year); }

}  // namespace

RateGroup::RateGroup(CalculatorForm& form, RateGroupOptions options) : form_(form) { add(std::move(options)); }

RateGroup::RateGroup(CalculatorForm& form) : form_(form) {}

void RateGroup::add(RateGroupOptions options) {
    if (added_) throw std::logic_error("the rate group of " + form_.className() + " is declared twice");
    options_ = std::move(options);
    addControls();
    wireHandlers();
    // A case file's rate meets the bounds before the window takes any of its values.
    form_.checkOpenedValue(kRate, rates::IsStoredRate, kImproperRateExplained);
    added_ = true;
}

void RateGroup::addControls() {
    form_.add(Group(kRateBox, "", options_.parent));

    Control rate = Combo(kRate, options_.rateLabel, kRateBox, RateItems());
    rate.dropDownCount = 16;
    rate.helpContext = 10;
    rate.text = options_.initialRate;
    auto item = std::find(rate.items.begin(), rate.items.end(), rate.text);
    rate.itemIndex = item == rate.items.end() ? -1 : static_cast<int>(item - rate.items.begin());
    form_.add(std::move(rate));

    Control percent = Label("percentlabel", "%", kRateBox);
    percent.sameRow = true;
    form_.add(std::move(percent));

    Control month = Label(kMonthLabel, "", kRateBox);
    month.fontColour = colour::Blue;
    month.visible = false;
    form_.add(std::move(month));

    form_.add(Button("choosecurrent", "Use current 7520 rate", kRateBox));
    form_.add(Button("choosemonth", "Select transaction month ", kRateBox));

    Control panel = Group(kPanel, "Transaction Month", options_.parent);
    panel.visible = false;
    panel.over = kRateBox;  // the month panel takes the rate box's place while it is open
    form_.add(std::move(panel));
    form_.add(DropDown(kMonthPicker, "", kPanel, MonthItems()));
    form_.setItemIndex(kMonthPicker, 0);
    // The years reach up to the current one; they are filled once the clock is known (create()).
    form_.add(DropDown(kYearPicker, "", kPanel, {}));
    form_.add(Button(options_.okButton, "OK", kPanel));
    Control cancel = Button("cancelbutton", "Cancel", kPanel);
    cancel.sameRow = true;
    form_.add(std::move(cancel));

    if (!threeMonth()) return;
    Control box = Group(kChoiceBox, "", options_.parent);
    box.visible = false;
    box.over = kRateBox;  // the election lies over the rate box, the form below stays where it is
    box.helpContext = options_.rateBoxHelpContext;
    form_.add(std::move(box));
    form_.add(Label("rateboxlabel", "7520 Rates Available", kChoiceBox));
    for (const char* name : kChoiceButtons) form_.add(Radio(name, "", kChoiceBox, options_.rateBoxHelpContext));
    Control ok = Button("rate_button", "OK", kChoiceBox);
    ok.helpContext = options_.rateBoxHelpContext;
    form_.add(std::move(ok));
    form_.add(Label("ratefootnote", "*See help screen for this field (F1)", kChoiceBox));
}

void RateGroup::wireHandlers() {
    // The Enter key of the rate box is the window's shared behaviour; every other key is typed.
    form_.on("interestrateChange", [this] { form_.MarkResultsStale(); });
    form_.on("interestrateClick", [this] { hideMonthLabel(); });
    form_.on("interestrateExit", [this] { interestrateExit(); });
    form_.on("choosecurrentClick", [this] { choosecurrentClick(); });
    form_.on("choosemonthClick", [this] { choosemonthClick(); });
    form_.on(options_.okButton + "Click", [this] { OkbuttonClick(); });
    form_.on("cancelbuttonClick", [this] { cancelbuttonClick(); });
    if (threeMonth()) form_.on("rate_buttonClick", [this] { rate_buttonClick(); });
}

void RateGroup::create() { fillYears(); }

void RateGroup::activate() { form_.setItemIndex(kMonthPicker, 0); }

void RateGroup::fillYears() {
    // Next January's rate may be fetched from 25 days before it begins, so in late December the
    // list reaches into the new year.
    const int thisYear = form_.services().today().year;
    const int next = rates::MonthTooFarAhead(thisYear + 1, 1, form_.services().now()) ? thisYear : thisYear + 1;
    const int last = std::max(next, options_.firstYear);
    Control& years = form_[kYearPicker];
    if (!years.items.empty() && years.items.back() == std::to_string(last)) return;
    const std::string selected = years.text;
    years.items.clear();
    for (int y = options_.firstYear; y <= last; ++y) years.items.push_back(std::to_string(y));
    auto it = std::find(years.items.begin(), years.items.end(), selected);
    form_.setItemIndex(kYearPicker, it == years.items.end() ? -1 : static_cast<int>(it - years.items.begin()));
}

double RateGroup::rate() const {
    // The box may still hold a rate its check refused (the message was shown, the user went on to
    // Calculate): one outside the bounds is not calculated with. An improper tenth is, as it always was.
    const double percent = StrToFloat(form_[kRate].text);
    if (!rates::WithinRateBounds(percent)) throw RuntimeError(kImproperRateExplained);
    return percent;
}

bool RateGroup::choosing() const { return threeMonth() && form_[kChoiceBox].visible; }

bool RateGroup::applyPendingChoice() {
    if (!choosing()) return true;
    return applyChoice();
}

void RateGroup::hideMonthLabel() { show(kMonthLabel, false); }

void RateGroup::setFirstInputAfterRate(std::string controlName) {
    options_.firstInputAfterRate = std::move(controlName);
    options_.firstInputAfterRateFn = nullptr;
}

void RateGroup::setFirstInputAfterRate(std::function<std::string()> controlName) {
    options_.firstInputAfterRateFn = std::move(controlName);
}

void RateGroup::show(const std::string& name, bool visible) { form_[name].visible = visible; }

void RateGroup::enableCalculate(bool on) {
    if (Control* c = form_.find(form_.calcButton)) c->enabled = on;
}

void RateGroup::focusFirstInputAfterRate() {
    const std::string name =
        options_.firstInputAfterRateFn ? options_.firstInputAfterRateFn() : options_.firstInputAfterRate;
    if (!name.empty()) form_.setFocus(name);
}

void RateGroup::applyTable(rates::YearMonth ym) {
    if (options_.checkTable) options_.checkTable(rates::TableForTransactionMonth(ym.year, ym.month));
}

void RateGroup::returnToIdle() {
    show(kPanel, false);
    show(kRateBox, true);
    enableCalculate(true);
    form_.setFocus(kRate);
}

// ---- the rate box ----

void RateGroup::interestrateExit() {
    const auto checked = rates::ValidateSection7520Rate(form_[kRate].text, retrievedRateText_);
    if (!checked) return;
    form_.setText(kRate, checked->text);
    // One box, however the rate was improper, saying what a proper rate is.
    if (checked->improperMessages > 0) form_.error(kImproperRateExplained);
    if (checked->focusBack) form_.setFocus(kRate);
    show(kMonthLabel, checked->monthLabelVisible);
}

// ---- retrieval ----

namespace {
// The user stopped the request: nothing changes, and nothing needs saying.
struct FetchCancelled {};

std::string ReplyText(const HttpResult& reply, const std::string& url, std::string& note) {
    if (reply.cancelled) throw FetchCancelled{};
    if (!reply.ok) {
        // The rate in the box stays as it was; the user learns why nothing came back.
        throw RuntimeError(reply.error.empty() ? "The rate server did not answer the request for " + url
                                               : reply.error);
    }
    note = reply.note;
    return Trimmed(reply.body);
}
}  // namespace

std::string RateGroup::fetch(rates::YearMonth ym, std::string& note) {
    const std::string url = rates::MonthlyRateUrl(ym.year, ym.month);
    const HttpResult reply = form_.services().httpGetAll({url}).front();
    if (reply.cancelled) throw FetchCancelled{};
    if (!reply.ok) {
        // The rate in the box stays as it was; the user learns why nothing came back.
        throw RuntimeError(reply.error.empty() ? "The rate server did not answer the request for " + url
                                               : reply.error);
    }
    note = reply.note;
    return Trimmed(reply.body);
}

std::string RateGroup::monthLabel(rates::YearMonth ym, const std::string& note) {
    // The note names its month ("January 2016 rate from the built-in rate history"); the label
    // names it already.
    std::string mark = note;
    if (const std::string month = MonthAndYear(ym) + " "; mark.rfind(month, 0) == 0) mark.erase(0, month.size());
    return rates::MonthLabelText(ym) + (mark.empty() ? "" : " (" + mark + ")");
}

rates::YearMonth RateGroup::latestKnownBefore(rates::YearMonth wanted) {
    rates::YearMonth latest = rates::LatestKnownMonth();
    // The server may have been given months this computer has not seen yet: ask back from the
    // month wanted down to what is known here, a year at most, until one is there.
    rates::YearMonth ym = rates::PreviousMonth(wanted);
    for (int asked = 0; asked < 12 && Key(ym) > Key(latest); ++asked, ym = rates::PreviousMonth(ym)) {
        const HttpResult reply = form_.services().httpGet(rates::MonthlyRateUrl(ym.year, ym.month));
        if (!reply.ok) break;
        if (Trimmed(reply.body) != rates::kUnissuedReply) return ym;
    }
    return Key(latest) < Key(wanted) ? latest : rates::PreviousMonth(wanted);
}

void RateGroup::offerLatestKnown(rates::YearMonth wanted) {
    const rates::YearMonth latest = latestKnownBefore(wanted);
    form_.information("The " + MonthAndYear(wanted) +
                      " rate is not known yet: the rate server has not been given it and this computer has not seen "
                      "it. The latest month known is " + MonthAndYear(latest) +
                      ": choose OK to use its rate, or pick another month.");
    // The month panel, open on that month: OK takes it.
    fillYears();
    enableCalculate(false);
    show(kRateBox, false);
    if (threeMonth()) show(kChoiceBox, false);
    show(kPanel, true);
    form_.setItemIndex(kMonthPicker, latest.month - 1);
    const auto& years = form_[kYearPicker].items;
    auto it = std::find(years.begin(), years.end(), std::to_string(latest.year));
    form_.setItemIndex(kYearPicker, it == years.end() ? -1 : static_cast<int>(it - years.begin()));
    form_.setFocus(options_.okButton);
}

void RateGroup::choosecurrentClick() {
    const Date today = form_.services().today();
    const rates::YearMonth now{today.year, today.month};
    if (threeMonth())
        fetchThreeMonths(now, false);
    else
        fetchSingle(now, false);
}

void RateGroup::choosemonthClick() {
    fillYears();  // a window left open over New Year still offers the new year
    enableCalculate(false);
    show(kRateBox, false);
    show(kPanel, true);
    const Date today = form_.services().today();
    form_.setItemIndex(kMonthPicker, today.month - 1);
    const auto& years = form_[kYearPicker].items;
    auto it = std::find(years.begin(), years.end(), std::to_string(today.year));
    form_.setItemIndex(kYearPicker, it == years.end() ? -1 : static_cast<int>(it - years.begin()));
    // The button just pressed is hidden now; the month is the next thing to pick.
    form_.setFocus(kMonthPicker);
}

void RateGroup::cancelbuttonClick() { returnToIdle(); }

void RateGroup::OkbuttonClick() {
    enableCalculate(true);
    form_.MarkResultsStale();
    const Control& monthPicker = form_[kMonthPicker];
    if (monthPicker.itemIndex < 0 || monthPicker.itemIndex > 11)
        throw ConvertError("'" + monthPicker.text + "' is not a valid integer value");
    const rates::YearMonth chosen{StrToInt(form_[kYearPicker].text), monthPicker.itemIndex + 1};

    if (rates::MonthTooFarAhead(chosen.year, chosen.month, form_.services().now())) {
        form_.error(rates::kFutureMonthMessage);
        form_.setFocus(kYearPicker);
        return;
    }
    if (threeMonth())
        fetchThreeMonths(chosen, true);
    else
        fetchSingle(chosen, true);
}

void RateGroup::fetchSingle(rates::YearMonth ym, bool fromPanel) {
    form_.MarkResultsStale();
    // "Use current" switches the table before anything else; a chosen month does so on success.
    if (!fromPanel) applyTable(ym);

    if (!form_.services().isOnline()) {
        form_.error(rates::kOfflineMessage);
        if (fromPanel) {
            show(kPanel, false);
            show(kRateBox, true);
        }
        form_.setFocus(kRate);
        return;
    }

    std::string note;
    std::string reply;
    try {
        reply = fetch(ym, note);
    } catch (const FetchCancelled&) {
        if (fromPanel) form_.setFocus(kMonthPicker);
        return;
    }
    if (reply == rates::kUnissuedReply) {
        if (!fromPanel) {
            // The current month, known neither to the server nor here: say so, offer the latest one known.
            offerLatestKnown(ym);
            return;
        }
        form_.information(NotIssuedMessage(ym.month));
        form_.setFocus(kMonthPicker);  // the panel stays open for another month
        return;
    }
    rates::CheckServerRate(reply, ym);  // a reply that is not a rate stops here, before the box changes

    form_.setText(kRate, reply);
    retrievedRateText_ = reply;
    baseMonth_ = ym;
    show(kPanel, false);
    form_.setItemIndex(kMonthPicker, ym.month - 1);
    form_[kMonthLabel].caption = monthLabel(ym, note);
    show(kMonthLabel, true);
    form_.MarkResultsStale();
    if (fromPanel) applyTable(ym);
    show(kRateBox, true);
    focusFirstInputAfterRate();
}

void RateGroup::fetchThreeMonths(rates::YearMonth base, bool fromPanel) {
    form_.MarkResultsStale();
    if (!fromPanel) applyTable(base);

    if (!form_.services().isOnline()) {
        form_.error(rates::kOfflineMessage);
        show(kPanel, false);
        show(kRateBox, true);
        form_.setFocus(kRate);
        return;
    }

    rates::ThreeMonthInput in;
    in.base = base;
    in.cutTo8 = options_.cutTo8;
    in.highestIsBest = options_.highestIsBest;
    in.suffix = fromPanel ? options_.suffixAfterOk : " BEST*";
    rates::YearMonth month = base;
    std::array<std::string, 3> notes;
    // The three months are asked for together: one wait, not three.
    std::vector<std::string> urls;
    for (int i = 0; i < 3; ++i) {
        urls.push_back(rates::MonthlyRateUrl(month.year, month.month));
        month = rates::PreviousMonth(month);
    }
    const std::vector<HttpResult> replies = form_.services().httpGetAll(urls);
    try {
        for (int i = 0; i < 3; ++i) in.replies[i] = ReplyText(replies.at(i), urls[i], notes[i]);
    } catch (const FetchCancelled&) {
        if (fromPanel) form_.setFocus(kMonthPicker);  // the panel stays open for another try
        return;
    }
    // The month itself may still be unpublished (it can be elected away from), but an election
    // needs both earlier months: without them, say which month is not out yet, as a single month does;
    // for the current month, offer the latest month that is known.
    if (in.replies[1] == rates::kUnissuedReply || in.replies[2] == rates::kUnissuedReply) {
        const rates::YearMonth newest =
            in.replies[0] == rates::kUnissuedReply ? base
            : in.replies[1] == rates::kUnissuedReply ? rates::PreviousMonth(base)
                                                    : rates::PreviousMonth(rates::PreviousMonth(base));
        if (!fromPanel) {
            offerLatestKnown(newest);
            return;
        }
        form_.information(NotIssuedMessage(newest.month));
        form_.setFocus(kMonthPicker);  // the panel stays open for another month
        return;
    }
    // Replies that are not rates stop here, before anything on the window changes; each is checked as
    // the election would use it.
    month = base;
    for (const std::string& reply : in.replies) {
        rates::CheckServerRate(in.cutTo8 ? reply.substr(0, 8) : reply, month);
        month = rates::PreviousMonth(month);
    }
    rates::ThreeMonthChoice election = rates::ChooseThreeMonthRate(in);

    for (int i = 0; i < 3; ++i) form_[kChoiceButtons[i]].caption = election.captions[i];
    form_.setChecked(kChoiceButtons[election.checked - 1]);
    choice_ = std::move(election);
    choiceNotes_ = notes;
    baseMonth_ = base;

    show(kChoiceBox, true);
    form_.setText(kRate, "");
    form_.setItemIndex(kMonthPicker, base.month - 1);
    form_[kMonthLabel].caption = monthLabel(base, notes[0]);
    show(kMonthLabel, true);
    if (fromPanel) returnToIdle();
    applyTable(base);
}

void RateGroup::rate_buttonClick() { (void)applyChoice(); }

bool RateGroup::applyChoice() {
    if (!choice_) {
        show(kChoiceBox, false);
        return true;
    }
    int index = choice_->checked - 1;
    for (int i = 0; i < 3; ++i)
        if (form_[kChoiceButtons[i]].checked) index = i;

    const std::string& text = choice_->texts[index];
    const rates::YearMonth month = choice_->months[index];
    if (text == rates::kUnissuedReply) {
        // An unpublished month cannot be elected; the choice stays open for another one.
        form_.information(NotIssuedMessage(month.month));
        return false;
    }

    show(kChoiceBox, false);
    form_.setText(kRate, text);
    retrievedRateText_ = text;
    form_[kMonthLabel].caption = monthLabel(month, choiceNotes_[index]);
    show(kMonthLabel, true);
    focusFirstInputAfterRate();
    return true;
}

}  // namespace arvale::form
