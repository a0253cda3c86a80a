// arvale: the desktop program. Opens the main window; every calculator is chosen from its menus.

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QFont>
#include <QIcon>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>

#include "app/main_window.h"
#include "shell/qt/form_view.h"
#include "shell/qt/qt_services.h"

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

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(arvale::qt::kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral("2016"));
    // One look on every desktop: the window colours (sky blue, silver results) rely on it.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    QApplication::setFont(font);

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
                                        QStringLiteral("Save a picture of the main window to <file> and end."),
                                        QStringLiteral("file"));
    parser.addOptions({quitOption, openOption, shotOption});
    parser.process(app);

    QApplication::setWindowIcon(QIcon(arvale::app::ProductArtwork(QSize(64, 46))));
    arvale::app::MainWindow window;
    QuitAfterFirstPaint quitAfterPaint;
    if (parser.isSet(quitOption) && !parser.isSet(shotOption))
        window.area()->viewport()->installEventFilter(&quitAfterPaint);
    window.showMaximized();
    for (const QString& className : parser.values(openOption))
        if (!window.openWindow(className.toStdString())) return 2;

    if (parser.isSet(shotOption)) {
        const QString file = parser.value(shotOption);
        QTimer::singleShot(300, &window, [&window, file] {
            if (!window.grab().save(file)) std::fprintf(stderr, "arvale: cannot write %s\n", qPrintable(file));
            QApplication::quit();
        });
    } else if (parser.isSet(quitOption)) {
        QTimer::singleShot(5000, &app, &QCoreApplication::quit);  // in case nothing is ever painted
    }
    return QApplication::exec();
}
