/*
 * Keeps the recent case files and the last dialog folder in per-user QSettings, storing absolute
 * paths so that one file is never listed twice under two spellings. Adding a file also records its
 * folder as the last folder. Reads drop empty and repeated entries and cap the list at
 * kRecentCaseFileCount.
 */
#include "shell/qt/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace arvale::qt {

namespace {

constexpr const char* kRecentKey = "files/recent";
constexpr const char* kFolderKey = "files/lastFolder";

// Each call opens a fresh QSettings under the same names, so every function sees the others'
// writes.
QSettings Settings() { return QSettings(QStringLiteral("Arvale"), QStringLiteral("Arvale")); }

QString Absolute(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

QStringList RecentCaseFiles() {
    QStringList files;
    // Drops the blanks and duplicates that a hand-edited setting may hold.
    for (const QString& f : Settings().value(QLatin1String(kRecentKey)).toStringList())
        if (!f.isEmpty() && !files.contains(f)) files << f;
    return files.mid(0, kRecentCaseFileCount);
}

void AddRecentCaseFile(const QString& path) {
    const QString file = Absolute(path);
    QStringList files = RecentCaseFiles();
    // Removing before prepending moves a listed file to the top: adding b to [a,b,c] gives
    // [b,a,c].
    files.removeAll(file);
    files.prepend(file);
    Settings().setValue(QLatin1String(kRecentKey), files.mid(0, kRecentCaseFileCount));
    SetLastFolder(QFileInfo(file).absolutePath());
}

void RemoveRecentCaseFile(const QString& path) {
    QStringList files = RecentCaseFiles();
    // Made absolute to match the stored form.
    files.removeAll(Absolute(path));
    Settings().setValue(QLatin1String(kRecentKey), files);
}

QString LastFolder() {
    const QString folder = Settings().value(QLatin1String(kFolderKey)).toString();
    // A folder removed since (or a setting edited by hand) starts the dialogs at home instead.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
    return QDir::homePath();
}

void SetLastFolder(const QString& folder) {
    // An empty folder leaves the stored one unchanged.
    if (folder.isEmpty()) return;
    Settings().setValue(QLatin1String(kFolderKey), QFileInfo(folder).absoluteFilePath());
}

}  // namespace arvale::qt
