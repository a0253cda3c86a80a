#pragma once
// A small help window: the HTML topics carried in the program's resources (":/help/<n>.html"),
// one per help context number, and an index of the topics for a context without a page.

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace arvale::qt {

// Resource path of a topic page; empty when the program carries no page for it.
QString HelpTopicPath(int context);
// The index page: a list of the topics present, or a note that none are installed.
QString HelpIndexHtml();

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // The one viewer of the program, created on first use.
    static HelpViewer& instance();
    // Shows the topic (or the index when there is no page for it) and raises the window.
    void showTopic(int context);
    QString currentSource() const;

private:
    explicit HelpViewer(QWidget* parent = nullptr);
    QTextBrowser* browser_ = nullptr;
};

}  // namespace arvale::qt
