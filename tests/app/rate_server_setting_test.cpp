// The rate server's address as a setting: refused when the program could not use it, kept across
// runs, applied to the rates layer, and cleared back to the local default.

#include "app/rate_server_setting.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>

#include <gtest/gtest.h>

#include "rates/rate_client.h"

namespace arvale::app {
namespace {

TEST(RateServerSetting, TheDialogRefusesWhatCannotBeUsedAndKeepsWhatCan) {
    auto* dialog = new RateServerDialog;
    for (const char* bad : {"ftp://rates.example.org/", "rates.example.org", "http://host:99999/", "http://a b/"}) {
        dialog->addressEdit()->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(dialog->accept()) << bad;
        EXPECT_FALSE(dialog->problemLabel()->isHidden()) << bad;
        EXPECT_TRUE(dialog->problemLabel()->text().contains(QStringLiteral("is not a rate server address"))) << bad;
        EXPECT_EQ(rates::RateServerBase(), rates::kDefaultRateServer) << bad;
    }

    dialog->addressEdit()->setText(QStringLiteral("  http://office-rates:8520  "));
    EXPECT_TRUE(dialog->accept());
    EXPECT_EQ(RateServerSetting(), QStringLiteral("http://office-rates:8520"));
    EXPECT_EQ(rates::RateServerBase(), "http://office-rates:8520/");
    delete dialog;

    // The next run starts from the stored address; a hand-edited one the program cannot use is ignored.
    rates::SetConfiguredRateServer("");
    ApplyRateServerSetting();
    EXPECT_EQ(rates::RateServerBase(), "http://office-rates:8520/");
    QSettings(QStringLiteral("Arvale"), QStringLiteral("Arvale")).setValue(QStringLiteral("rates/server"), "nonsense");
    ApplyRateServerSetting();
    EXPECT_EQ(rates::RateServerBase(), rates::kDefaultRateServer);

    SetRateServerSetting(QString());
    EXPECT_TRUE(RateServerSetting().isEmpty());
    EXPECT_EQ(rates::RateServerBase(), rates::kDefaultRateServer);
}

}  // namespace
}  // namespace arvale::app
