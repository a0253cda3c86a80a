// Fuzz target: the desktop program's saved settings (~/.config/Arvale/Arvale.conf, QSettings' INI
// file), whatever a crash, a full disk or a hand edit left in it, read as the program reads it at
// start: the recent case files, the last folder and the rate server's address.
// Checked, besides the sanitizers' findings: at most kRecentCaseFileCount recent files, none empty and
// none twice; the last folder is a folder that exists; the rate server address in use afterwards is
// one the rate client can parse (a stored address it cannot use is ignored, not half-used).

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/rate_server_setting.h"
#include "rates/rate_client.h"
#include "shell/qt/user_settings.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Broken(const std::string& what) {
    std::fprintf(stderr, "broken promise: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = fs::temp_directory_path() / ("arvale-settings-fuzz-" + std::to_string(::getpid()));
    static unsigned long long run = 0;
    static const bool ready = [] {
        ::unsetenv("ARVALE_RATE_SERVER");
        fs::create_directories(root);
        return true;
    }();
    (void)ready;
    // A folder of its own each time: QSettings keeps what it read of a file by its name.
    const fs::path dir = root / std::to_string(run++);
    fs::create_directories(dir / "Arvale");
    std::ofstream(dir / "Arvale" / "Arvale.conf", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const QString path = QString::fromStdString(dir.string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);

    const QStringList recent = arvale::qt::RecentCaseFiles();
    if (recent.size() > arvale::qt::kRecentCaseFileCount) Broken("too many recent files");
    for (int i = 0; i < recent.size(); ++i) {
        if (recent[i].isEmpty()) Broken("an empty recent file");
        if (recent.indexOf(recent[i]) != i) Broken("a recent file listed twice");
    }
    if (!QFileInfo(arvale::qt::LastFolder()).isDir()) Broken("the last folder is no folder");

    arvale::app::ApplyRateServerSetting();
    const std::string base = arvale::rates::RateServerBase();
    std::string why;
    if (!arvale::rates::ParseHttpUrl(base, &why)) Broken("the rate server in use is '" + base + "': " + why);
    arvale::rates::SetConfiguredRateServer("");

    fs::remove_all(dir);
    return 0;
}
