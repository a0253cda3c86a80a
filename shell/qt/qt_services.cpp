/*
 * Carries out with Qt the services the form layer asks of its host: message and save-changes
 * boxes, file dialogs, the clipboard, the recent case files, URLs, an outside calculator, help,
 * report previews and HTTP requests. Dialogs get their parent from parentWidget, which prefers the
 * dialogParent callback to the active window. Opening and closing windows and exiting go to the
 * onOpenWindow, onCloseWindows and onExit callbacks when set. httpGetAll runs its requests on
 * detached threads sharing one reference-counted block and waits in a local event loop behind a
 * progress box with Cancel.
 */
#include "shell/qt/qt_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "rates/rate_client.h"
#include "rates/rate_history.h"
#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/qt/help_viewer.h"
#include "shell/qt/report_bridge.h"
#include "shell/qt/user_settings.h"

namespace arvale::qt {

// Turns "Cases|*.a;*.b|All|*.*" into "Cases (*.a *.b);;All (*.*)". Parts are read in label and
// pattern pairs; an odd last part that is not blank stays as a filter by itself, and an empty
// filter gives an empty string.
QString ToQtFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns.trimmed());
    }
    if (parts.size() % 2 == 1 && !parts.back().trimmed().isEmpty()) filters << parts.back().trimmed();
    return filters.join(QStringLiteral(";;"));
}

// The caller's own filter comes first, then one entry matching every calculator's extension, then
// each calculator's filter not already listed: extensions qv2 and qv3 give "All Arvale case files
// (*.qv2 *.qv3)".
QString CaseFileOpenFilter(const std::string& first) {
    // The layouts only: the windows are made but not created.
    static const std::vector<std::pair<std::string, std::string>> kinds = [] {
        std::vector<std::pair<std::string, std::string>> out;  // filter, extension
        std::set<std::string> seen;
        for (const auto& wc : form::Registry::instance().all()) {
            // Each registered form is made once, only to read its case-file settings, and
            // destroyed at the end of the iteration; forms that are not calculators, or lack an
            // extension or filter, are skipped.
            const std::unique_ptr<form::Form> probe = wc.create();
            const auto* calc = dynamic_cast<const form::CalculatorForm*>(probe.get());
            if (!calc || calc->caseFile.extension.empty() || calc->caseFile.filter.empty()) continue;
            // Two calculators sharing an extension contribute only the first one's filter.
            if (!seen.insert(calc->caseFile.extension).second) continue;
            out.emplace_back(calc->caseFile.filter, calc->caseFile.extension);
        }
        return out;
    }();
    QStringList filters;
    if (!first.empty()) filters << ToQtFilter(first);
    QStringList patterns;
    for (const auto& [filter, extension] : kinds) patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    if (!patterns.isEmpty()) filters << QObject::tr("All Arvale case files (%1)").arg(patterns.join(u' '));
    for (const auto& [filter, extension] : kinds) {
        const QString f = ToQtFilter(filter);
        if (!filters.contains(f)) filters << f;
    }
    return filters.join(QStringLiteral(";;"));
}

// startCalculator tries these in this order and stops at the first that is found and starts.
const std::vector<std::string>& CalculatorPrograms() {
    static const std::vector<std::string> programs{"gnome-calculator", "kcalc",         "galculator",
                                                   "mate-calc",        "qalculate-gtk", "xcalc"};
    return programs;
}

std::string NoBrowserMessage(const std::string& url) {
    // rfind at position 0 is a prefix test; substr(7) drops the seven characters of "mailto:".
    if (url.rfind("mailto:", 0) == 0)
        return "No mail program could be started for " + url.substr(7) + ".";
    return "No web browser could be started to show " + url + ".";
}

bool BrowserAvailable() {
    // Without xdg-open nothing is tried; with a desktop environment or BROWSER set, one is
    // assumed; otherwise one of the named browsers must be on the PATH.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
    if (!qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP") || !qEnvironmentVariableIsEmpty("BROWSER")) return true;
    // The browsers the opener tries by name when no desktop environment chooses one.
    static const char* const browsers[] = {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
                                           "google-chrome", "epiphany", "konqueror", "seamonkey", "www-browser",
                                           "links2", "elinks", "links", "lynx", "w3m"};
    for (const char* b : browsers)
        if (!QStandardPaths::findExecutable(QString::fromLatin1(b)).isEmpty()) return true;
    return false;
}

QWidget* QtServices::parentWidget() const {
    if (dialogParent) return dialogParent();
    // activeWindow() is null when no window of the program is active, and the dialog then has no
    // parent.
    return QApplication::activeWindow();
}

void QtServices::message(form::MessageKind kind, const std::string& text) {
    QMessageBox box(parentWidget());
    box.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    box.setText(QString::fromStdString(text));
    switch (kind) {
    case form::MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    case form::MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case form::MessageKind::Information: box.setIcon(QMessageBox::Information); break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

form::SaveChanges QtServices::askSaveChanges(const std::string& question) {
    QMessageBox box(parentWidget());
    box.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    box.setIcon(QMessageBox::Question);
    box.setText(QString::fromStdString(question));
    box.setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Each answer has its letter: Alt+S, Alt+D, Alt+C (and Enter saves, Escape cancels).
    box.button(QMessageBox::Save)->setText(QObject::tr("&Save"));
    box.button(QMessageBox::Discard)->setText(QObject::tr("&Don't Save"));
    box.button(QMessageBox::Cancel)->setText(QObject::tr("&Cancel"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return form::SaveChanges::Save;
    case QMessageBox::Discard: return form::SaveChanges::Discard;
    // Escape or the window's close button also end up here, as Cancel.
    default: return form::SaveChanges::Cancel;
    }
}

void QtServices::caseFileUsed(const std::string& path) { AddRecentCaseFile(QString::fromStdString(path)); }

std::string QtServices::clipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

void QtServices::setClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::optional<std::string> QtServices::chooseFile(const form::FileDialog& d, bool save) {
    QFileDialog dialog(parentWidget());
    dialog.setWindowTitle(save ? QObject::tr("Save As") : QObject::tr("Open"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Open offers every kind of case (one of another calculator opens in its own window).
    const QString filter = save ? ToQtFilter(d.filter) : CaseFileOpenFilter(d.filter);
    if (!filter.isEmpty()) dialog.setNameFilter(filter);
    if (!d.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(d.defaultExt));
    // QFileDialog asks before overwriting by default; the question is only turned off when the
    // dialog settings say so.
    if (!d.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Starts in the folder of the last file chosen; a successful choice below stores its folder
    // for next time.
    dialog.setDirectory(LastFolder());
    // "*.qv2" is a pattern the filter already shows, not a name to propose.
    if (save && !d.proposedName.empty())
        dialog.selectFile(QString::fromStdString(d.proposedName));
    else if (!d.initialName.empty() && d.initialName.find_first_of("*?") == std::string::npos)
        dialog.selectFile(QString::fromStdString(d.initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = dialog.selectedFiles().front();
    SetLastFolder(QFileInfo(chosen).absolutePath());
    return chosen.toStdString();
}

std::optional<std::string> QtServices::chooseOpenFile(const form::FileDialog& d) { return chooseFile(d, false); }

std::optional<std::string> QtServices::chooseSaveFile(const form::FileDialog& d) { return chooseFile(d, true); }

void QtServices::openUrl(const std::string& url) {
    // A page the user asked for and never sees needs saying: a message box, not a line on
    // standard error.
    const QUrl target = QUrl::fromUserInput(QString::fromStdString(url));
    // Either failure, no opener found or the open call failing, shows the message.
    if (!BrowserAvailable() || !QDesktopServices::openUrl(target)) message(form::MessageKind::Error, NoBrowserMessage(url));
}

void QtServices::startCalculator() {
    for (const std::string& program : CalculatorPrograms()) {
        const QString path = QStandardPaths::findExecutable(QString::fromStdString(program));
        if (!path.isEmpty() && QProcess::startDetached(path, {})) return;
    }
    message(form::MessageKind::Error, kNoCalculatorMessage);
}

// The help file name is not used; only the context number picks the page.
void QtServices::showHelp(const std::string&, int context) { HelpViewer::instance().showTopic(context); }

void QtServices::previewReport(const form::ReportJob& job) {
    std::string error;
    // ShowReportPreview fills error when it fails.
    if (!ShowReportPreview(job, parentWidget(), error)) message(form::MessageKind::Error, error);
}

std::chrono::system_clock::time_point QtServices::now() { return std::chrono::system_clock::now(); }

// The built-in rate history answers when the network does not, so the rate buttons always work.
bool QtServices::isOnline() { return true; }

// A single URL takes the same path, so it too gets the delayed progress box and Cancel.
form::HttpResult QtServices::httpGet(const std::string& url) { return httpGetAll({url}).front(); }

std::vector<form::HttpResult> QtServices::httpGetAll(const std::vector<std::string>& urls) {
    // Each request runs on a thread of its own; the window's thread keeps painting and offers
    // Cancel. A cancelled request's thread finishes on its own (the client's time-outs bound it) and
    // its answer is dropped.
    struct Shared {
        std::mutex mutex;
        std::vector<form::HttpResult> results;
        std::vector<bool> answered;
        std::size_t done = 0;
    };
    // Each thread holds its own copy of the pointer, so the block outlives this call when a thread
    // answers after Cancel.
    auto shared = std::make_shared<Shared>();
    shared->results.resize(urls.size());
    shared->answered.resize(urls.size(), false);
    for (std::size_t i = 0; i < urls.size(); ++i) {
        // The URL is copied into the thread, which may run on after urls is gone.
        std::thread([shared, url = urls[i], i] {
            const rates::HttpReply reply = rates::GetWithHistory(url, rates::HttpGetWhenOnline);
            const std::lock_guard lock(shared->mutex);
            shared->results[i] = form::HttpResult{reply.ok, reply.status, reply.body, reply.error, reply.note};
            shared->answered[i] = true;
            ++shared->done;
        }).detach();
    }
    auto allDone = [&] {
        const std::lock_guard lock(shared->mutex);
        return shared->done == urls.size();
    };

    QApplication::setOverrideCursor(Qt::BusyCursor);
    // A range of 0 to 0 makes the dialog a busy indicator instead of a percentage.
    QProgressDialog progress(QObject::tr("Asking the rate server..."), QObject::tr("&Cancel"), 0, 0, parentWidget());
    progress.setObjectName(QStringLiteral("rateProgress"));
    progress.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    progress.setWindowModality(Qt::ApplicationModal);
    // The dialog never pops up by itself; it is shown explicitly after the first wait.
    progress.setMinimumDuration(std::numeric_limits<int>::max());  // shown below, when it is needed
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.reset();
    bool cancelled = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    // Every 20 ms the loop checks whether all answers are in and, if so, ends the wait.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (allDone()) loop.quit();
    });
    // Cancel ends the wait at once and marks the unanswered requests as cancelled below.
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    if (!allDone()) {
        poll.start();
        // A quick answer shows no box: for a moment the window paints but takes no input...
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // ...then the modal box with Cancel takes it, until the answers are in or the user cancels.
        if (!allDone()) {
            progress.show();
            loop.exec();
        }
    }
    poll.stop();
    QApplication::restoreOverrideCursor();

    // Threads may still be writing, so the results are copied under the lock.
    const std::lock_guard lock(shared->mutex);
    std::vector<form::HttpResult> out = shared->results;
    // A slot with no answer gets an empty result with an error naming its URL; cancelled is set
    // only when the user pressed Cancel.
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!shared->answered[i]) {
            out[i] = form::HttpResult{};
            out[i].cancelled = cancelled;
            out[i].error = "The request for " + urls[i] + " was cancelled.";
        }
    return out;
}

void QtServices::openWindow(const std::string& className) {
    if (onOpenWindow) onOpenWindow(className);
}

void QtServices::closeWindows(const std::string& className) {
    if (onCloseWindows) onCloseWindows(className);
}

void QtServices::exitProgram() {
    // Without an onExit callback the whole application quits.
    if (onExit)
        onExit();
    else
        QApplication::quit();
}

}  // namespace arvale::qt
