// The help window as a user works it: F1's topic, a link and Back and Forward, the contents, the
// topic list and its search, and Escape.

#include "shell/qt/help_viewer.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace arvale::qt {
namespace {

TEST(HelpSearch, FindsTopicsHoldingEveryWordTitlesFirst) {
    ASSERT_GT(HelpTopics().size(), 40);
    EXPECT_TRUE(SearchHelp("   ").isEmpty());

    const QList<HelpTopic> rate = SearchHelp("section 7520 RATE");
    ASSERT_FALSE(rate.isEmpty());
    EXPECT_EQ(rate.first().context, 10);  // the topic with every word in its title comes first
    for (const HelpTopic& t : rate) {
        const QString all = (t.title + " " + t.text).toLower();
        EXPECT_TRUE(all.contains("section") && all.contains("7520") && all.contains("rate")) << t.title.toStdString();
    }

    const QList<HelpTopic> tables = SearchHelp("Table 80CNSMT");
    EXPECT_GT(tables.size(), 3);
    EXPECT_TRUE(SearchHelp("zzqx nonexistent").isEmpty());
    EXPECT_TRUE(HelpSnippet(rate.first(), "7520").contains("7520"));
}

TEST(HelpViewer, OpensTheTopicFollowsLinksAndGoesBackAndForward) {
    HelpViewer& viewer = HelpViewer::instance();
    viewer.showTopic(11);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.currentSource(), QStringLiteral("qrc:/help/11.html"));
    EXPECT_FALSE(viewer.backAction()->isEnabled());

    viewer.browser()->setSource(QUrl(QStringLiteral("qrc:/help/10.html")));  // as a click on a link does
    EXPECT_TRUE(viewer.backAction()->isEnabled());
    viewer.backAction()->trigger();
    EXPECT_EQ(viewer.currentSource(), QStringLiteral("qrc:/help/11.html"));
    EXPECT_TRUE(viewer.forwardAction()->isEnabled());
    viewer.forwardAction()->trigger();
    EXPECT_EQ(viewer.currentSource(), QStringLiteral("qrc:/help/10.html"));

    // A context without a page opens the contents rather than nothing.
    viewer.showTopic(99999);
    EXPECT_EQ(viewer.currentSource(), QStringLiteral("qrc:/help/index.html"));
}

TEST(HelpViewer, TheListIsTheIndexOrTheSearchResultsAndEscapeCloses) {
    QPointer<HelpViewer> viewer = &HelpViewer::instance();
    viewer->showTopic(11);
    EXPECT_EQ(viewer->topicList()->count(), HelpTopics().size());

    QTest::keyClicks(viewer->searchBox(), QStringLiteral("crystal ball"));
    ASSERT_GE(viewer->topicList()->count(), 1);
    EXPECT_EQ(viewer->topicList()->count(), SearchHelp(QStringLiteral("crystal ball")).size());
    QTest::keyClick(viewer->searchBox(), Qt::Key_Return);  // opens the first hit
    EXPECT_EQ(viewer->currentSource(),
              QStringLiteral("qrc") + HelpTopicPath(SearchHelp(QStringLiteral("crystal ball")).first().context));

    viewer->searchBox()->setText(QStringLiteral("zzqx nonexistent"));
    ASSERT_EQ(viewer->topicList()->count(), 1);
    EXPECT_FALSE(viewer->topicList()->item(0)->flags() & Qt::ItemIsEnabled);  // the "nothing found" line
    viewer->searchBox()->clear();
    EXPECT_EQ(viewer->topicList()->count(), HelpTopics().size());

    QTest::keyClick(viewer->browser(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

}  // namespace
}  // namespace arvale::qt
