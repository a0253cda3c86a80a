/*
 * Builds the help window and the topic index behind it. HelpTopics scans the ":/help" resource
 * folder on its first call, keeps pages whose base name is a number, and caches each one's title,
 * path and plain text; SearchHelp and HelpSnippet work only from that cached copy. HelpViewer is a
 * single window made on demand by instance(). Its list is refilled by fillList on every change of
 * the search box, and each item stores its context number so openItem can hand a "qrc" URL to the
 * browser, whose history enables Back and Forward.
 */
#include "shell/qt/help_viewer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace arvale::qt {

namespace {

// A page that cannot be opened reads as empty, so its topic takes the file name as title and has
// no searchable text.
QString ReadPage(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The lazy (.*?) stops at the first closing tag, DotMatchesEverything lets a title span lines, and
// simplified() folds the inner whitespace; the static pattern is compiled once.
QString TitleOf(const QString& html, const QString& fallback) {
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    const auto match = title.match(html);
    return match.hasMatch() ? match.captured(1).simplified() : fallback;
}

// Parsing through QTextDocument drops the tags and decodes entities, so the search matches the
// text the reader sees.
QString PlainText(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().simplified();
}

// Lowercased and split on runs of whitespace with empty parts dropped: "  Loan  RATE " gives
// ["loan", "rate"], and a blank query gives an empty list.
QStringList Words(const QString& query) {
    return query.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Item data role holding a topic's context number: written by fillList, read back by openItem.
constexpr int kContextRole = Qt::UserRole;

}  // namespace

// The file name is the context number itself, so 42 gives ":/help/42.html".
QString HelpTopicPath(int context) {
    const QString path = QStringLiteral(":/help/%1.html").arg(context);
    return QFile::exists(path) ? path : QString();
}

const QList<HelpTopic>& HelpTopics() {
    // The lambda runs only on the first call; every later call, and every search, reads this same
    // list.
    static const QList<HelpTopic> topics = [] {
        QList<HelpTopic> out;
        const QDir dir(QStringLiteral(":/help"));
        for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
            bool number = false;
            // toInt fails for "index", so the contents page and any other name that is not a
            // number are left out.
            const int context = QFileInfo(name).baseName().toInt(&number);
            if (!number) continue;  // the contents page
            const QString path = QStringLiteral(":/help/") + name;
            const QString html = ReadPage(path);
            out.append({context, TitleOf(html, name), path, PlainText(html)});
        }
        // Titles in locale order; equal titles fall back to the context number so the order is the
        // same on every run.
        std::sort(out.begin(), out.end(), [](const HelpTopic& a, const HelpTopic& b) {
            const int byTitle = QString::localeAwareCompare(a.title, b.title);
            return byTitle != 0 ? byTitle < 0 : a.context < b.context;
        });
        return out;
    }();
    return topics;
}

QList<HelpTopic> SearchHelp(const QString& query) {
    const QStringList words = Words(query);
    if (words.isEmpty()) return {};
    struct Hit {
        HelpTopic topic;
        bool inTitle;
        int count;
    };
    QList<Hit> hits;
    for (const HelpTopic& t : HelpTopics()) {
        const QString title = t.title.toLower();
        const QString text = t.text.toLower();
        bool all = true, allInTitle = true;
        int count = 0;
        for (const QString& w : words) {
            // These counts are substring matches, not whole words: "rate" also counts inside
            // "rates". A title hit weighs ten text hits, so a word twice in the title and three
            // times in the text adds 23.
            const int inTitle = title.count(w);
            const int inText = text.count(w);
            // A topic lacking any one word of the query is dropped, however often the others
            // occur.
            if (inTitle + inText == 0) all = false;
            if (inTitle == 0) allInTitle = false;
            count += inTitle * 10 + inText;
        }
        if (all) hits.append({t, allInTitle, count});
    }
    // stable_sort keeps the title order of HelpTopics among hits that rank equal.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.inTitle != b.inTitle) return a.inTitle;
        return a.count > b.count;
    });
    QList<HelpTopic> out;
    for (const Hit& h : hits) out.append(h.topic);
    return out;
}

QString HelpSnippet(const HelpTopic& topic, const QString& query) {
    const QStringList words = Words(query);
    int at = -1;
    // The query words are tried in order and the first one found is used, not the earliest
    // position in the text.
    for (const QString& w : words)
        if ((at = topic.text.indexOf(w, 0, Qt::CaseInsensitive)) >= 0) break;
    if (at < 0) return topic.text.left(80);
    // The snippet starts 30 characters before the match and runs 90: a match at 100 gives
    // characters 70 to 159 with a leading "...", a match at 10 starts at 0 with none.
    const int from = std::max(0, at - 30);
    return (from > 0 ? QStringLiteral("...") : QString()) + topic.text.mid(from, 90).trimmed() + QStringLiteral("...");
}

HelpViewer& HelpViewer::instance() {
    // The window deletes itself on close, and QPointer then reads null, so the next call builds a
    // new viewer.
    static QPointer<HelpViewer> viewer;
    if (!viewer) viewer = new HelpViewer;
    return *viewer;
}

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);  // help left open must not keep the program alive
    setWindowTitle(tr("Arvale 2016 Help"));
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    back_ = bar->addAction(tr("< &Back"));
    back_->setShortcut(QKeySequence::Back);
    back_->setEnabled(false);
    forward_ = bar->addAction(tr("&Forward >"));
    forward_->setShortcut(QKeySequence::Forward);
    forward_->setEnabled(false);
    QAction* contents = bar->addAction(tr("&Contents"));
    bar->addSeparator();
    auto* searchLabel = new QLabel(tr(" &Search: "), bar);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("helpSearch"));
    search_->setPlaceholderText(tr("words to find in the help"));
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(320);
    // The buddy lets Alt+S, from the label's "&Search", move focus to the search box.
    searchLabel->setBuddy(search_);
    bar->addWidget(searchLabel);
    bar->addWidget(search_);
    layout->addWidget(bar);

    auto* split = new QSplitter(this);
    list_ = new QListWidget(split);
    list_->setObjectName(QStringLiteral("helpTopics"));
    list_->setWordWrap(true);
    browser_ = new QTextBrowser(split);
    browser_->setOpenExternalLinks(true);
    // Relative links and images inside a page resolve against ":/help".
    browser_->setSearchPaths({QStringLiteral(":/help")});
    split->addWidget(list_);
    split->addWidget(browser_);
    split->setStretchFactor(1, 1);
    split->setSizes({250, 650});
    layout->addWidget(split, 1);

    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    // Back and Forward start disabled; the browser's history signals switch them on and off from
    // here.
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(contents, &QAction::triggered, this, &HelpViewer::showContents);
    connect(search_, &QLineEdit::textChanged, this, &HelpViewer::fillList);
    // Enter opens the first listed topic, which for a search is the best-ranked one.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (list_->count() > 0) openItem(list_->item(0));
    });
    connect(list_, &QListWidget::itemActivated, this, &HelpViewer::openItem);
    connect(list_, &QListWidget::itemClicked, this, &HelpViewer::openItem);
    // Fills the list with the whole index before the window first shows.
    fillList({});
}

void HelpViewer::fillList(const QString& query) {
    list_->clear();
    const bool searching = !query.trimmed().isEmpty();
    const QList<HelpTopic> topics = searching ? SearchHelp(query) : HelpTopics();
    for (const HelpTopic& t : topics) {
        auto* item = new QListWidgetItem(t.title, list_);
        item->setData(kContextRole, t.context);
        if (searching) item->setToolTip(HelpSnippet(t, query));
    }
    // The notice row has no flags, so it cannot be selected and openItem ignores it.
    if (searching && topics.isEmpty()) {
        auto* none = new QListWidgetItem(tr("No topic holds all of these words."), list_);
        none->setFlags(Qt::NoItemFlags);
    }
}

void HelpViewer::openItem(QListWidgetItem* item) {
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
    const QString path = HelpTopicPath(item->data(kContextRole).toInt());
    // Prefixing "qrc" turns ":/help/42.html" into "qrc:/help/42.html".
    if (!path.isEmpty()) browser_->setSource(QUrl(QStringLiteral("qrc") + path));
}

void HelpViewer::showTopic(int context) {
    const QString path = HelpTopicPath(context);
    if (path.isEmpty()) {
        // showContents also shows and raises the window, so this early return needs no show() of
        // its own.
        showContents();
        return;
    }
    browser_->setSource(QUrl(QStringLiteral("qrc") + path));
    // Show, raise and activate bring an already open but hidden or covered window to the front.
    show();
    raise();
    activateWindow();
}

void HelpViewer::showContents() {
    if (QFile::exists(QStringLiteral(":/help/index.html")))
        browser_->setSource(QUrl(QStringLiteral("qrc:/help/index.html")));
    else
        browser_->setHtml(tr("<p>No help topics are installed.</p>"));
    show();
    raise();
    activateWindow();
}

// Escape closes the window, which also deletes it.
void HelpViewer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString HelpViewer::currentSource() const {
    // "index" before any page has loaded, otherwise the whole URL of the page shown.
    return browser_->source().isEmpty() ? QStringLiteral("index") : browser_->source().toString();
}

}  // namespace arvale::qt
