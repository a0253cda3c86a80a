/*
 * A date field made of a line edit that accepts only partial month/day/year digits, and a button
 * that opens a calendar popup. Parse and Format convert between text and QDate, and typedDate and
 * setDate read and write the edit through them. The popup is built on the first showCalendar call.
 * Each time it opens it gets the stored minimum and the typed date. A pick writes the date into
 * the edit and emits datePicked.
 */
#include "shell/qt/date_field.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QToolButton>

namespace arvale::qt {

DateField::DateField(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("dateText"));
    // Month, day and year as far as typed: "6", "6/1", "6/15/19", "6/15/1950".
    edit_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral(R"(\d{0,2}(/\d{0,2}(/\d{0,4})?)?)")), edit_));
    const QFontMetrics fm(edit_->font());
    // The edit is as wide as a sample full date, plus one line height of padding.
    edit_->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("12/30/2000")) + fm.height());
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("calendarButton"));
    button_->setArrowType(Qt::DownArrow);
    // The button never takes focus, so Tab goes from the edit straight to the next control.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(tr("Calendar"));
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    connect(button_, &QToolButton::clicked, this, &DateField::showCalendar);
}

QDate DateField::Parse(const QString& text) {
    // A two-digit year such as "6/15/50" does not match, so it yields an invalid date.
    static const QRegularExpression complete(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)"));
    const QRegularExpressionMatch m = complete.match(text);
    if (!m.hasMatch()) return {};
    return QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());  // invalid for 2/30
}

QString DateField::Format(const QDate& date) {
    // An invalid date formats as an empty string, so setDate(QDate()) clears the field. Months and
    // days are unpadded: June 5 1950 gives "6/5/1950".
    return date.isValid() ? QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year()) : QString();
}

QDate DateField::typedDate() const { return Parse(edit_->text()); }

void DateField::setDate(const QDate& date) {
    const QString text = Format(date);
    if (edit_->text() != text) edit_->setText(text);
}

void DateField::setMinimumDate(const QDate& date) {
    minimum_ = date;
    // Before the popup exists, the value is only stored; showCalendar applies it when it opens.
    if (calendar_) calendar_->setMinimumDate(date);
}

void DateField::showCalendar() {
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setObjectName(QStringLiteral("calendarPopup"));
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        auto pick = [this](QDate date) {
            calendar_->hide();
            setDate(date);
            edit_->setFocus(Qt::PopupFocusReason);
            emit datePicked(date);
        };
        connect(calendar_, &QCalendarWidget::clicked, this, pick);
        // clicked covers a mouse pick, and activated covers Enter or a double click.
        connect(calendar_, &QCalendarWidget::activated, this, pick);
    }
    if (minimum_.isValid()) calendar_->setMinimumDate(minimum_);
    const QDate shown = typedDate();
    // An incomplete or impossible typed date leaves the calendar's previous selection in place.
    if (shown.isValid()) calendar_->setSelectedDate(shown);
    calendar_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The popup opens above the field when it would run past the screen's bottom, and is
        // shifted left to stay on screen.
        if (at.y() + calendar_->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - calendar_->height());
        at.setX(std::min(at.x(), area.right() - calendar_->width()));
    }
    calendar_->move(at);
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

}  // namespace arvale::qt
