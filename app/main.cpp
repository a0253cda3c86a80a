// arvale: the desktop program. Opens the main window; every calculator is chosen from its menus.

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_window.h"
#include "app/rate_server_setting.h"
#include "shell/form/registry.h"
#include "shell/qt/form_view.h"
#include "shell/qt/qt_services.h"
#include "shell/qt/style.h"

namespace {

// Ends the program once the frame has painted itself: start-up timing measures up to a window the
// user can see, not just up to show().
class QuitAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

// Without a display Qt's default platform aborts with a core dump; say so in one line instead.
bool DisplayAvailable(int argc, char* argv[]) {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!DisplayAvailable(argc, argv)) {
        std::fprintf(stderr,
                     "arvale: there is no display here (DISPLAY is not set); every calculator also runs on "
                     "the command line: arvale-calc --list\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(arvale::qt::kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral("2016"));
    // One look on every desktop (Fusion and the application style sheet: sky-blue windows, the
    // field colours the windows ask for), at the desktop's font size and DPI.
    arvale::qt::ApplyApplicationStyle(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Estate, gift and charitable planning calculators."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption quitOption(QStringLiteral("quit-after-start"),
                                        QStringLiteral("Open the main window and end at once (start-up timing)."));
    const QCommandLineOption openOption(QStringLiteral("open"),
                                        QStringLiteral("Open the window of <class> at start (may be repeated)."),
                                        QStringLiteral("class"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window (or of the calendar window opened last) to <file> and end."),
                                        QStringLiteral("file"));
    parser.addOptions({quitOption, openOption, shotOption});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Case files to open, each in its calculator's window."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);

    // An unknown window named on the command line is a usage error, told before any window opens
    // (a message box would wait for a user who may not be there).
    for (const QString& className : parser.values(openOption)) {
        if (!arvale::form::Registry::instance().find(className.toStdString())) {
            std::fprintf(stderr, "arvale: no window class '%s' (see arvale-calc --list)\n", qPrintable(className));
            return 2;
        }
    }

    arvale::app::ApplyRateServerSetting();
    // Installed, the desktop's icon theme has the program's icon and its entry (packaging/).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.arvale.Arvale"));
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("arvale"), QIcon(arvale::app::ProductArtwork(QSize(64, 46)))));
    arvale::app::MainWindow window;
    QuitAfterFirstPaint quitAfterPaint;
    if (parser.isSet(quitOption) && !parser.isSet(shotOption))
        window.area()->viewport()->installEventFilter(&quitAfterPaint);
    window.showMaximized();
    // The picture shows what was opened last: the frame with its children, or a window of its own
    // (the calendar utilities are not children of the frame).
    QPointer<QWidget> pictured = &window;
    for (const QString& className : parser.values(openOption)) {
        QWidget* view = window.openWindow(className.toStdString());
        if (!view) return 2;
        pictured = view->isWindow() ? view : &window;
    }

    // Case files named on the command line (a double-click in the file manager): each in a window of
    // its calculator; one that cannot be opened is said so in a message box.
    for (const QString& file : parser.positionalArguments()) {
        if (window.openCaseFile(QFileInfo(file).absoluteFilePath())) pictured = &window;
    }

    if (parser.isSet(shotOption)) {
        const QString file = parser.value(shotOption);
        QTimer::singleShot(300, &window, [pictured, file] {
            if (!pictured || !pictured->grab().save(file)) std::fprintf(stderr, "arvale: cannot write %s\n", qPrintable(file));
            QApplication::quit();
        });
    } else if (parser.isSet(quitOption)) {
        QTimer::singleShot(5000, &app, &QCoreApplication::quit);  // in case nothing is ever painted
    }
    return QApplication::exec();
}
