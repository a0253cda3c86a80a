#pragma once
// The rate server's address as a setting of the program, kept with QSettings. ARVALE_RATE_SERVER,
// when set, wins over it for that run; an empty setting means the local default.

#include <QString>
#include <QWidget>

class QLineEdit;
class QLabel;

namespace arvale::app {

QString RateServerSetting();  // as stored; empty when none
// Stores the address (empty clears it) and applies it to the rates layer.
void SetRateServerSetting(const QString& address);
// At start: applies the stored address.
void ApplyRateServerSetting();
// An empty text, or an error message for an address the program cannot use.
QString CheckRateServerAddress(const QString& address);

// "Rate Server" dialog: the address, where the figures come from when it does not answer, OK
// stores it (after the check), Cancel leaves everything as it was.
class RateServerDialog : public QWidget {
    Q_OBJECT
public:
    explicit RateServerDialog(QWidget* parent = nullptr);
    QLineEdit* addressEdit() const { return edit_; }
    QLabel* problemLabel() const { return problem_; }
    bool accept();  // the OK button: false (and the reason shown) when the address is refused

private:
    QLineEdit* edit_ = nullptr;
    QLabel* problem_ = nullptr;
};

}  // namespace arvale::app
