/*
 * Keeps the rate server address in QSettings and hands it to the rates layer, with a dialog to
 * edit it. Every value is trimmed before it is stored or checked. SetRateServerSetting writes the
 * setting and applies it at once. ApplyRateServerSetting applies the stored value at start, but
 * only if it passes CheckRateServerAddress. The dialog's OK runs accept(), which stores the
 * address only after that same check.
 */
#include "app/rate_server_setting.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "rates/rate_client.h"
#include "rates/learnt_rates.h"
#include "rates/rate_history.h"

namespace arvale::app {

namespace {
constexpr const char* kKey = "rates/server";

// A new QSettings is made on each call; since every call uses the same names, reads and writes in
// separate calls all reach one store.
QSettings Settings() { return QSettings(QStringLiteral("Arvale"), QStringLiteral("Arvale")); }
}  // namespace

QString RateServerSetting() { return Settings().value(QLatin1String(kKey)).toString().trimmed(); }

void SetRateServerSetting(const QString& address) {
    const QString trimmed = address.trimmed();
    QSettings settings = Settings();
    // Removing the key, rather than storing an empty string, makes RateServerSetting return empty
    // afterwards; the rates layer is given the empty string as well.
    if (trimmed.isEmpty())
        settings.remove(QLatin1String(kKey));
    else
        settings.setValue(QLatin1String(kKey), trimmed);
    rates::SetConfiguredRateServer(trimmed.toStdString());
}

void ApplyRateServerSetting() {
    const QString stored = RateServerSetting();
    // A stored address the program cannot use (edited by hand) is ignored, not half-used.
    rates::SetConfiguredRateServer(CheckRateServerAddress(stored).isEmpty() ? stored.toStdString() : std::string());
}

QString CheckRateServerAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    // Empty is accepted, since it stands for the default server.
    if (trimmed.isEmpty()) return {};
    std::string why;
    // On failure ParseHttpUrl fills `why`, and its text goes into the message.
    if (!rates::ParseHttpUrl(trimmed.toStdString(), &why))
        return QStringLiteral("'%1' is not a rate server address: %2.").arg(trimmed, QString::fromStdString(why));
    return {};
}

RateServerDialog::RateServerDialog(QWidget* parent) : QWidget(parent, Qt::Dialog) {
    // Both Cancel and a successful OK close the dialog, which then deletes itself, so a caller
    // must not keep the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Rate Server"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    // The fixed-size constraint lets the window grow to fit when the problem label is shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* intro = new QLabel(this);
    intro->setWordWrap(true);
    intro->setFixedWidth(460);
    intro->setText(QStringLiteral(
                       "Section 7520 rates, exclusion amounts and unified credits are asked of this server "
                       "(arvale-rated, your firm's or the one on this computer). Leave it empty for %1.<br><br>"
                       "When the server does not answer, the program uses the rate history it carries and the "
                       "months it has learnt from a rate server (%2), and marks the month label so.")
                       .arg(QString::fromLatin1(rates::kDefaultRateServer),
                            QString::fromStdString(rates::RateCoverageText()).toHtmlEscaped()));
    layout->addWidget(intro);

    edit_ = new QLineEdit(RateServerSetting(), this);
    edit_->setObjectName(QStringLiteral("rateServerAddress"));
    edit_->setPlaceholderText(QString::fromLatin1(rates::kDefaultRateServer));
    layout->addWidget(edit_);

    // This note names RateServerBase(), the address this run really uses.
    if (rates::RateServerFromEnvironment()) {
        auto* env = new QLabel(this);
        env->setWordWrap(true);
        env->setFixedWidth(460);
        env->setText(QStringLiteral("ARVALE_RATE_SERVER is set for this run (%1) and is used instead.")
                         .arg(QString::fromStdString(rates::RateServerBase()).toHtmlEscaped()));
        layout->addWidget(env);
    }

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("rateServerProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->setWordWrap(true);
    problem_->setFixedWidth(460);
    problem_->hide();
    layout->addWidget(problem_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A refused address leaves the dialog open, with the reason shown.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (accept()) close();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);
}

bool RateServerDialog::accept() {
    const QString problem = CheckRateServerAddress(edit_->text());
    if (!problem.isEmpty()) {
        // The message quotes what the user typed, so it is escaped before it goes into the label,
        // which may treat it as rich text.
        problem_->setText(problem.toHtmlEscaped());
        problem_->show();
        edit_->setFocus();
        return false;
    }
    SetRateServerSetting(edit_->text());
    return true;
}

}  // namespace arvale::app
