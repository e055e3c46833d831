// Notices: the controller's poll against the demo service, the marker in
// setting.ini, the notice window, HTML from the network that must load
// nothing by itself and must not stall the window.
#include "NoticeSamples.h"
#include "base/JsonRead.h"
#include "logic/Notice.h"
#include "service/ServiceTestEnv.h"
#include "support/StubViews.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"
#include "ui/NoticeWindow.h"
#include "ui/PosController.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTimer>
#include <QWheelEvent>

#include <sys/inotify.h>
#include <unistd.h>

using nlohmann::json;
using testsupport::StubLogin;
using testsupport::StubViewFactory;
using testsupport::waitFor;

namespace {

TEST(NewestNotice, FirstNodeOfTheListOrNothing)
{
    // Only the first element of "edges" is read. The second node has no content, which the cases
    // below show throwing when it is read, yet here the call succeeds with notice 12.
    const auto one = NewestNotice(json::parse(
        R"({"edges":[{"node":{"no":12,"title":"t","content":"<b>새 소식</b>","createdAt":""}},{"node":{"no":11}}]})"));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->no, 12);
    EXPECT_EQ(one->content, QStringLiteral("<b>새 소식</b>"));
    // An empty list under "EDGES" gives no notice and no throw.
    EXPECT_FALSE(NewestNotice(json::parse(R"({"EDGES":[]})")));
    // Replies not shaped like a notice list.
    for (const char* bad : { R"({})", R"({"edges":{}})", R"({"edges":[{"node":{"content":"x"}}]})",
             R"({"edges":[{"no":3}]})", R"({"edges":[{"node":{"no":"many"}}]})",
             // A notice with nothing to show is no notice.
             R"({"edges":[{"node":{"no":3}}]})", R"({"edges":[{"node":{"no":3,"content":null}}]})",
             R"({"edges":[{"node":{"no":3,"content":" "}}]})" }) {
        SCOPED_TRACE(bad);
        // Each malformed reply throws jsonread::Error: edges missing or not an array, a missing
        // node, a missing or non-numeric no, and content that is missing, null or only whitespace.
        EXPECT_THROW(NewestNotice(json::parse(bad)), jsonread::Error);
    }
    // A notice is laid out on the GUI thread: one past the longest is refused.
    const auto notice = [](qsizetype length) {
        return json { { "edges",
            json::array(
                { { { "node", { { "no", 1 }, { "content", std::string(size_t(length), 'a') } } } } }) } };
    };
    // Content of exactly kMaxNoticeLength is accepted and kept whole; one character more throws.
    EXPECT_EQ(NewestNotice(notice(kMaxNoticeLength))->content.size(), kMaxNoticeLength);
    EXPECT_THROW(NewestNotice(notice(kMaxNoticeLength + 1)), jsonread::Error);
}

TEST(NoticeWindow, DraggedByTheBandAndItsTitleWhereTheSystemHasNoMoveLoop)
{
    testsupport::TempDataDir dir;
    TFm_Notice notice;
    notice.show();
    // This test platform offers no move loop: the window follows the pointer.
    for (QWidget* handle : { static_cast<QWidget*>(testsupport::child<QWidget>(&notice, "Panel_title")),
             static_cast<QWidget*>(testsupport::child<QLabel>(&notice, "lb_title")) }) {
        const QPoint start = notice.pos();
        // dragBy presses at (5,5) inside the handle and moves by (30,20), so the window must move
        // by exactly (30,20).
        testsupport::dragBy(handle, QPoint(5, 5), QPoint(30, 20));
        EXPECT_EQ(notice.pos(), start + QPoint(30, 20))
            << (handle == testsupport::child<QLabel>(&notice, "lb_title") ? "title" : "band");
    }
}

TEST(NoticeWindow, ALongNoticeScrollsAShortOneIsCentred)
{
    testsupport::TempDataDir dir;
    TFm_Notice notice;
    notice.show();
    TNoticeText* text = testsupport::child<TNoticeText>(&notice, "lb_content");
    QScrollBar* bar = text->verticalScrollBar();

    // A short notice fits the view, so the bar stays hidden and its maximum stays 0.
    notice.setNotice(1, QStringLiteral("<b>12월</b> 공지"));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);

    QString longNotice;
    for (int i = 1; i <= 30; ++i)
        longNotice += QStringLiteral("<p>%1번째 줄: 영업시간 변경 안내</p>").arg(i);
    notice.setNotice(2, longNotice);
    // processEvents lets the scroll area update the bar's visibility and range for the long text.
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    // The text beside the bar, not under it.
    EXPECT_LE(text->document()->textWidth(), text->viewport()->width());
    const QImage top = text->viewport()->grab().toImage();
    // An angle delta of -120 is one wheel notch scrolling down. Sent straight to the viewport, it
    // must raise the bar's value and change the painted image.
    QWheelEvent wheel(QPointF(100, 100), text->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(text->viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_NE(text->viewport()->grab().toImage(), top) << "the wheel moves the text";

    // A new notice starts at its top.
    notice.setNotice(3, longNotice);
    // setNotice resets the scroll position to 0, even for the same long text.
    EXPECT_EQ(bar->value(), 0);
}

// Whether a picture holds anything but white and transparent.
bool hasInk(const QImage& image)
{
    // Converting to ARGB32 lets qAlpha read the alpha of any source format. The scan returns at
    // the first pixel that has some alpha and is not opaque white.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0 && argb.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

TEST(NoticeWindow, NoticesThatStallQtsLayoutAreShownAndPainted)
{
    testsupport::TempDataDir dir;
    // expected[i] pairs with samples[i] of noticesamples::hostile() by index: the first three read
    // "x", and the fourth is the ten-syllable string repeated 200 times.
    const QString expected[] = { QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"),
        noticesamples::repeated(QStringLiteral("가나다라마바사아자차"), 200) };
    const QList<noticesamples::Sample> samples = noticesamples::hostile();
    for (qsizetype i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i].name);
        TFm_Notice notice;
        notice.show();
        notice.setNotice(1, samples[i].html);
        EXPECT_EQ(
            testsupport::child<TNoticeText>(&notice, "lb_content")->document()->toPlainText().simplified(),
            expected[i]);
        // The grabbed window stays 549 by 351 whatever the sample does to the layout.
        EXPECT_EQ(notice.grab().size(), QSize(549, 351));
        EXPECT_TRUE(
            hasInk(testsupport::child<TNoticeText>(&notice, "lb_content")->viewport()->grab().toImage()));
    }
}

TEST(NoticeWindow, TheTextIsLaidOutWhenSetNeverWhenShownPaintedOrScrolled)
{
    testsupport::TempDataDir dir;
    for (const auto& sample : noticesamples::ordinary() + noticesamples::hostile()) {
        SCOPED_TRACE(sample.name);
        TFm_Notice notice;
        // As the controller does: set, then show.
        notice.setNotice(1, sample.html);
        // The spy is attached after setNotice, so it counts only layout updates caused by showing,
        // painting and scrolling. A count of 0 means the document was laid out only when it was
        // set.
        QSignalSpy laidOut(
            testsupport::child<TNoticeText>(&notice, "lb_content")->document()->documentLayout(),
            &QAbstractTextDocumentLayout::update);
        notice.show();
        (void)notice.grab();
        testsupport::child<TNoticeText>(&notice, "lb_content")
            ->verticalScrollBar()
            ->setValue(
                testsupport::child<TNoticeText>(&notice, "lb_content")->verticalScrollBar()->maximum());
        (void)notice.grab();
        // Flushes any queued layout work before counting, so a deferred update is not missed.
        QCoreApplication::processEvents();
        EXPECT_EQ(laidOut.count(), 0);
    }
}

TEST(NoticeWindow, ANoticeOverItsLayoutBudgetIsShownAsPlainText)
{
    testsupport::TempDataDir dir;
    TFm_Notice notice;
    notice.show();
    TNoticeText* text = testsupport::child<TNoticeText>(&notice, "lb_content");
    // A zero budget makes every rich-text layout go over it. The notice falls back to plain text:
    // the table frame and the bold weight are gone, and a log line is written.
    text->setLayoutBudget(std::chrono::milliseconds(0));
    notice.setNotice(1, QStringLiteral("<p><b>12월</b> 공지</p><table><tr><td>점검</td></tr></table>"));
    EXPECT_TRUE(text->isPlainText());
    EXPECT_EQ(text->document()->toPlainText().simplified(), QStringLiteral("12월 공지 점검"));
    EXPECT_TRUE(text->document()->rootFrame()->childFrames().isEmpty()) << "no table";
    EXPECT_NE(text->document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(
        dir.logMessages().join(u'\n').contains(QStringLiteral("[TNoticeText.setHtml] shown as plain text")));
    EXPECT_TRUE(hasInk(text->viewport()->grab().toImage()));

    // Each notice is measured on its own.
    text->setLayoutBudget(std::chrono::hours(1));
    notice.setNotice(2, QStringLiteral("<b>굵게</b>"));
    EXPECT_FALSE(text->isPlainText());
    EXPECT_EQ(text->document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

// Poll interval in milliseconds for these tests; the 5000 ms waits below cover many polls.
constexpr int kPollMs = 250;

class Notices : public ServiceTest {
protected:
    void TearDown() override
    {
        // Destroys the controller first, then flushes deferred deletes, so windows scheduled with
        // deleteLater are gone before the next test.
        m_fake.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void publish(int no, const QString& content)
    {
        // Publishes a notice through the demo service's control endpoint; a reply without "result"
        // true fails the test.
        const json reply = svc().control(QStringLiteral("POST"), QStringLiteral("/control/notice"),
            { { "no", no }, { "title", "공지" }, { "content", content.toStdString() } });
        ASSERT_EQ(reply.value("result", false), true) << reply.dump();
    }

    // The controller with the real notice window; its poll shortened.
    void start()
    {
        auto views = std::make_unique<StubViewFactory>();
        // Keeps a raw pointer before ownership of the factory moves into TFm_POSFake; it stays
        // valid only while m_fake lives.
        m_views = views.get();
        TFakeOptions options;
        options.hooks.Initialize = [] {};
        m_fake = std::make_unique<TFm_POSFake>(options, std::move(views));
        TErrorManager::SetSendURL(URL_Log());
        LoginInfo().Token = svc().tokenFor(QStringLiteral("1001"));
        // Shortens the poll, so the waits below see several polls within seconds.
        m_fake->Timer_new_notice->setInterval(kPollMs);
    }
    // Signing in goes through the stub login view that the controller holds as Fm_Login.
    void signIn() { static_cast<StubLogin*>(m_fake->Fm_Login.data())->signIn(); }

    // Polls are counted by the timer handler's lines in the log.
    int polls() const { return log().count(QStringLiteral("[TFm_Fake.Timer_new_noticeTimer]")); }
    TFm_Notice* notice() const { return qobject_cast<TFm_Notice*>(m_fake->Fm_Notice.data()); }
    // True only when a notice window exists, is visible and holds notice number `no`.
    bool showing(int no) const { return notice() && notice()->isVisible() && notice()->noticeNo == no; }
    // Sets the "do not show" box and then clicks the close label; `tick` decides whether the
    // marker is written.
    void closeNotice(bool tick)
    {
        testsupport::child<QCheckBox>(notice(), "cb_notshow")->setChecked(tick);
        QTest::mouseClick(testsupport::child<QLabel>(notice(), "lb_close"), Qt::LeftButton);
    }

    std::unique_ptr<TFm_POSFake> m_fake;
    StubViewFactory* m_views = nullptr;
};

TEST_F(Notices, ShownAtSignInAndEveryPollUntilClosedWithTheTick)
{
    publish(12, QStringLiteral("<b>12월</b> 공지<br><i>점검</i>"));
    start();
    signIn();
    // The first poll runs at once.
    ASSERT_TRUE(showing(12));
    EXPECT_TRUE(m_fake->Timer_new_notice->isActive());
    EXPECT_TRUE(testsupport::child<TNoticeText>(notice(), "lb_content")
                    ->document()
                    ->toPlainText()
                    .contains(QStringLiteral("12월 공지")));

    // The next poll replaces the window with a fresh one, box unticked.
    QPointer<TFm_Notice> first = notice();
    testsupport::child<QCheckBox>(first, "cb_notshow")->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return first.isNull() && showing(12); }, 5000));
    EXPECT_FALSE(testsupport::child<QCheckBox>(notice(), "cb_notshow")->isChecked());

    closeNotice(true);
    EXPECT_FALSE(notice()->isVisible());
    // Closing with the tick stores 12 both as DismissedNotice and as "Notice=12" in setting.ini.
    EXPECT_EQ(DismissedNotice(), 12);
    EXPECT_TRUE(m_dir->readFile(QStringLiteral("setting.ini")).contains("Notice=12"));

    // Dismissed: later polls show nothing.
    const int made = m_views->noticesMade;
    const int after = polls();
    ASSERT_TRUE(waitFor([&] { return polls() >= after + 2; }, 5000));
    EXPECT_EQ(m_views->noticesMade, made);
    EXPECT_FALSE(notice()->isVisible());

    // A newer notice shows at the next poll.
    publish(13, QStringLiteral("열세 번째"));
    ASSERT_TRUE(waitFor([&] { return showing(13); }, 5000));
}

TEST_F(Notices, ClosingWithoutTheTickKeepsTheMarker)
{
    publish(12, QStringLiteral("공지"));
    // A marker of 5, below notice 12, must survive closing without the tick.
    iniWriteInt(kSettingSection, kNoticeKey, 5);
    start();
    signIn();
    ASSERT_TRUE(showing(12));
    closeNotice(false);
    EXPECT_FALSE(notice()->isVisible());
    EXPECT_EQ(DismissedNotice(), 5);
    EXPECT_EQ(log().count(QStringLiteral("[TFm_Notice.lb_closeClick]")), 1);
    // ... so it comes back at the next poll.
    ASSERT_TRUE(waitFor([&] { return showing(12); }, 5000));
}

TEST_F(Notices, NothingShowsWhenDismissedOrTheRequestFails)
{
    struct Case {
        const char* what;
        int marker;
        std::function<void()> prepare;
    };
    // Each case gives a marker to write beforehand and a preparation that may fault the GraphQL
    // endpoint before the controller starts.
    const Case cases[] = {
        { "marker equal to the newest", 12, [] {} },
        { "marker above the newest", 40, [] {} },
        { "service error, also on the retry", 0,
            [] { svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 2); } },
        { "GraphQL error", 0,
            [] {
                svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 1, 200,
                    QStringLiteral(R"({"errors":[{"message":"no"}],"data":null})"));
            } },
        { "not a list", 0,
            [] {
                svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 1, 200,
                    QStringLiteral(R"({"data":{"noticeList":{"edges":7}}})"));
            } },
        { "a notice without content", 0,
            [] {
                svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 1, 200,
                    QStringLiteral(R"({"data":{"noticeList":{"edges":[{"node":{"no":12,"title":"t"}}]}}})"));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from freshStart and publishes 12 before its own marker and fault
        // are applied.
        freshStart();
        publish(12, QStringLiteral("공지"));
        if (c.marker)
            iniWriteInt(kSettingSection, kNoticeKey, c.marker);
        c.prepare();
        start();
        signIn();
        // Exactly one poll runs at sign-in, no window is made, and the marker is unchanged: 0
        // where none was written.
        EXPECT_EQ(polls(), 1);
        EXPECT_EQ(m_views->noticesMade, 0);
        EXPECT_EQ(notice(), nullptr);
        EXPECT_EQ(DismissedNotice(), c.marker);
        // Drops this case's controller so the next case builds its own; TearDown handles the last
        // one.
        m_fake.reset();
    }
}

TEST_F(Notices, LogoutStopsThePollAndTheNextSignInPollsAtOnce)
{
    publish(12, QStringLiteral("공지"));
    start();
    signIn();
    ASSERT_TRUE(showing(12));
    m_fake->SaveForm_Logout();
    // The window is disposed through deferred deletion, so the flush is needed before notice() can
    // read null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_fake->Timer_new_notice->isActive());
    EXPECT_EQ(notice(), nullptr);
    const int before = polls();
    // Three intervals pass with the count unchanged, which shows the timer is stopped and not
    // merely restarted.
    QTest::qWait(kPollMs * 3);
    EXPECT_EQ(polls(), before);

    signIn();
    // Signing in again polls once at once, without waiting an interval.
    EXPECT_EQ(polls(), before + 1);
    EXPECT_TRUE(showing(12));
}

// Opens of a file, seen through inotify.
class FileWatch {
public:
    explicit FileWatch(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Watches the one file for opens and reads.
        inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FileWatch() { close(m_fd); }
    // Events since the last call.
    int events()
    {
        // alignas makes the buffer fit to be read as inotify_event records.
        alignas(inotify_event) char buf[4096];
        int count = 0;
        for (;;) {
            const ssize_t n = read(m_fd, buf, sizeof(buf));
            if (n <= 0)
                return count;
            // Each record is the fixed header plus e->len bytes of name; stepping by that size
            // walks every record of one read.
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                ++count;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int m_fd;
};

TEST_F(Notices, ResourcesAndLinksNamedByTheHtmlAreNeverLoaded)
{
    const QString local = m_dir->root() + QStringLiteral("/watched.png");
    QImage(4, 4, QImage::Format_RGB32).save(local);
    FileWatch watch(local);
    const QString remote = svc().serviceUrl();
    const QString html
        = QStringLiteral("<p><font color=\"#FF5C5C\" size=\"5\">점검</font> 안내</p>"
                         "<img src=\"%1/notice-image.png\"><img src=\"file://%2\"><img src=\"%2\">"
                         "<p><a href=\"%1/notice-link\">자세히</a></p>"
                         "<link rel=\"stylesheet\" href=\"%1/notice.css\">")
              .arg(remote, local);
    publish(12, html);
    start();
    signIn();
    ASSERT_TRUE(showing(12));
    (void)notice()->grab();
    // A click into the text must not fetch anything either.
    QTest::mouseClick(
        testsupport::child<TNoticeText>(notice(), "lb_content"), Qt::LeftButton, {}, QPoint(30, 200));
    QCoreApplication::processEvents();

    // No open of the local file and no request to any of the three remote paths.
    EXPECT_EQ(watch.events(), 0);
    for (const char* path : { "/notice.css", "/notice-image.png", "/notice-link" })
        EXPECT_TRUE(requestsTo(QLatin1String(path)).empty()) << path;
    EXPECT_TRUE(testsupport::child<TNoticeText>(notice(), "lb_content")
                    ->document()
                    ->toPlainText()
                    .contains(QStringLiteral("점검 안내")))
        << testsupport::child<TNoticeText>(notice(), "lb_content")->document()->toHtml().toStdString();

    // The watch does see a document that loads what it names.
    QTextDocument plain;
    // A plain QTextDocument given the same HTML and painted does open the watched file, which
    // shows the watch can detect a load.
    plain.setHtml(html);
    QImage canvas(500, 300, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    plain.drawContents(&painter);
    EXPECT_GT(watch.events(), 0);
}

} // namespace
