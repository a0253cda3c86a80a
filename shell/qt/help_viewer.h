#pragma once
// The help window: the HTML topics carried in the program's resources (":/help/<n>.html"), one per
// help context number, with Back and Forward, an index of every topic, a full-text search over
// them, and Escape to close.

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTextBrowser;

namespace arvale::qt {

struct HelpTopic {
    int context = 0;  // 0 for the contents page (index.html)
    QString title;    // the page's <title>
    QString path;     // ":/help/<n>.html"
    QString text;     // the page as plain text, for the search
};

// Resource path of a topic page; empty when the program carries no page for it.
QString HelpTopicPath(int context);
// Every topic page (not the contents page), sorted by title.
const QList<HelpTopic>& HelpTopics();
// Topics holding every word of the query (case-insensitive, in the title or the text): those with
// all words in the title first, then by how often the words occur. Empty for an empty query.
QList<HelpTopic> SearchHelp(const QString& query);
// A few words of the topic's text around the first word of the query found in it.
QString HelpSnippet(const HelpTopic& topic, const QString& query);

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // The one viewer of the program, created on first use.
    static HelpViewer& instance();
    // Shows the topic (the contents page when there is none for it) and raises the window.
    void showTopic(int context);
    void showContents();
    QString currentSource() const;

    // For the tests and the keyboard: the parts of the window.
    QTextBrowser* browser() const { return browser_; }
    QLineEdit* searchBox() const { return search_; }
    QListWidget* topicList() const { return list_; }
    QAction* backAction() const { return back_; }
    QAction* forwardAction() const { return forward_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit HelpViewer(QWidget* parent = nullptr);
    void fillList(const QString& query);
    void openItem(QListWidgetItem* item);

    QTextBrowser* browser_ = nullptr;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
};

}  // namespace arvale::qt
