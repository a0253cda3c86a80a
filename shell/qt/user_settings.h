#pragma once
// The little the desktop program remembers between runs, kept with QSettings: the case files used
// last (newest first) and the folder a file dialog was last left in. Nothing else a window holds
// is stored.

#include <QString>
#include <QStringList>

namespace arvale::qt {

inline constexpr int kRecentCaseFileCount = 8;

QStringList RecentCaseFiles();
// Puts the file at the top of the list (once), and keeps its folder as the last folder.
void AddRecentCaseFile(const QString& path);
void RemoveRecentCaseFile(const QString& path);

// The folder the Open, Save and Export dialogs start in: the one last used, else the home folder.
QString LastFolder();
void SetLastFolder(const QString& folder);

}  // namespace arvale::qt
