#include "shell/qt/help_viewer.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace arvale::qt {

QString HelpTopicPath(int context) {
    const QString path = QStringLiteral(":/help/%1.html").arg(context);
    return QFile::exists(path) ? path : QString();
}

static QString TitleOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QFileInfo(path).baseName();
    const QString html = QString::fromUtf8(file.readAll());
    const auto match = QRegularExpression(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption)
                           .match(html);
    return match.hasMatch() ? match.captured(1).trimmed() : QFileInfo(path).baseName();
}

QString HelpIndexHtml() {
    QStringList pages = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")}, QDir::Files);
    pages.removeAll(QStringLiteral("index.html"));
    std::sort(pages.begin(), pages.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
    });
    QString html = QStringLiteral("<html><head><title>Arvale 2016 Help</title></head><body>"
                                  "<h2>Arvale 2016 Help</h2>");
    if (pages.isEmpty()) {
        html += QStringLiteral("<p>No help topics are installed.</p>");
    } else {
        html += QStringLiteral("<p>There is no page for this topic yet. These topics are available:</p><ul>");
        for (const QString& page : pages)
            html += QStringLiteral("<li><a href=\"qrc:/help/%1\">%2</a></li>")
                        .arg(page, TitleOf(QStringLiteral(":/help/") + page).toHtmlEscaped());
        html += QStringLiteral("</ul>");
    }
    html += QStringLiteral("</body></html>");
    return html;
}

HelpViewer& HelpViewer::instance() {
    static QPointer<HelpViewer> viewer;
    if (!viewer) viewer = new HelpViewer;
    return *viewer;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // help left open must not keep the program alive
    setWindowTitle(tr("Arvale 2016 Help"));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(true);
    browser_->setSearchPaths({QStringLiteral(":/help")});
    layout->addWidget(browser_);
}

void HelpViewer::showTopic(int context) {
    const QString path = HelpTopicPath(context);
    if (!path.isEmpty())
        browser_->setSource(QUrl(QStringLiteral("qrc") + path));
    else
        browser_->setHtml(HelpIndexHtml());
    show();
    raise();
    activateWindow();
}

QString HelpViewer::currentSource() const {
    return browser_->source().isEmpty() ? QStringLiteral("index") : browser_->source().toString();
}

}  // namespace arvale::qt
