#pragma once
// A date typed as the user writes it ("6/15/1950", "2/29/1944"), with a calendar to pick from.
//
// QDateEdit edits a date section by section and checks each section against the others as they
// stand: a typed "/" after a month it already left jumps over the day, and Feb 29 typed while the
// year still reads 1900 becomes the 28th. Birth dates must arrive as typed, so the text here is
// free (digits and slashes) and becomes a date only once it is complete: month/day/four-digit year.

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace arvale::qt {

class DateField : public QWidget {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* calendarButton() const { return button_; }

    // The typed text as a date: valid only when it is complete ("6/15/1950") and a real date.
    QDate typedDate() const;
    // Shows a date as M/d/yyyy.
    void setDate(const QDate& date);
    void setMinimumDate(const QDate& date);
    QDate minimumDate() const { return minimum_; }

    // Opens the calendar below the field (the button, F4 or Alt+Down).
    void showCalendar();
    QCalendarWidget* calendar() const { return calendar_; }

    static QDate Parse(const QString& text);
    static QString Format(const QDate& date);

signals:
    // A date was picked in the calendar (the field shows it already).
    void datePicked(QDate date);

private:
    QLineEdit* edit_ = nullptr;
    QToolButton* button_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
    QDate minimum_;
};

}  // namespace arvale::qt
