#include "TestSupport.h"

#include "base/Clock.h"
#include "base/DebugWindow.h"
#include "base/ErrorManager.h"
#include "base/Folders.h"
#include "base/Redaction.h"
#include "base/SystemInfo.h"
#include "base/TextHelpers.h"
#include "platform/Platform.h"
#include "ui/WidgetMessagePresenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

using namespace testsupport;

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void touch(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    utimbuf t { when.toSecsSinceEpoch(), when.toSecsSinceEpoch() };
    ASSERT_EQ(0, utime(QFile::encodeName(path).constData(), &t));
}
} // namespace

TEST(Log, WritesTimeStampedLinesWithCrLfInOneFilePerDay)
{
    TempDataDir dir;
    FixedClock clock(QDateTime(QDate(2024, 1, 31), QTime(9, 5, 7)));
    WriteLog(QStringLiteral("[TFm_Setting.FormCreate]"));
    WriteLog(QStringLiteral("첫 줄\r\nsecond line"));
    clock.set(QDateTime(QDate(2024, 2, 1), QTime(0, 0, 1)));
    WriteLog(QStringLiteral("next day"));

    EXPECT_EQ(readAll(dir.logFolder() + "20240131.log"),
        QByteArray("[2024-01-31 09:05:07] >> [TFm_Setting.FormCreate]\r\n"
                   "[2024-01-31 09:05:07] >> ")
            + QStringLiteral("첫 줄").toUtf8() + QByteArray("\r\nsecond line\r\n"));
    EXPECT_EQ(readAll(dir.logFolder() + "20240201.log"), QByteArray("[2024-02-01 00:00:01] >> next day\r\n"));
}

TEST(Log, RecreatesADeletedFolderAndDropsLinesItCannotWrite)
{
    TempDataDir dir;
    WriteLog(QStringLiteral("one"));
    ASSERT_TRUE(QDir(dir.logFolder()).removeRecursively());
    WriteLog(QStringLiteral("two"));
    EXPECT_EQ(dir.logMessages(), QStringList { QStringLiteral("two") });

    // A folder that is not rooted is never created; the line is dropped and the
    // debugger channel says why.
    QStringList debug;
    platform::setDebugOutputHook([&](const QString& t) { debug << t; });
    TErrorManager::SetLogPath(QStringLiteral("relative/log"));
    WriteLog(QStringLiteral("lost"));
    platform::setDebugOutputHook({});
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("relative")));
    ASSERT_EQ(debug.size(), 1);
    EXPECT_TRUE(debug[0].startsWith(QStringLiteral("Exception : "))) << debug[0].toStdString();
}

TEST(Log, ConcurrentWritersNeverInterleaveWithinALine)
{
    TempDataDir dir;
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                WriteLog(
                    QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(60, QLatin1Char('a' + t)));
        });
    }
    for (auto& th : threads)
        th.join();
    const QStringList messages = dir.logMessages();
    ASSERT_EQ(messages.size(), kThreads * kLines);
    static const QRegularExpression shape(QStringLiteral("^thread (\\d) line \\d+ ([a-h])\\2{59}$"));
    for (const QString& m : messages) {
        const auto match = shape.match(m);
        ASSERT_TRUE(match.hasMatch()) << m.toStdString();
        EXPECT_EQ(match.captured(1).toInt(), match.captured(2).at(0).unicode() - 'a');
    }
}

TEST(Log, NothingIsWrittenBeforeTheErrorManagerIsConfigured)
{
    TempDataDir dir;
    TErrorManager::SetLogPath(QString());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    const bool existedBefore = QFileInfo::exists(today);
    WriteLog(QStringLiteral("nowhere"));
    TDebugWindow::Add(QStringLiteral("discarded"));
    EXPECT_FALSE(QFileInfo::exists(dir.logFolder()));
    EXPECT_EQ(QFileInfo::exists(today), existedBefore) << "wrote into the working folder";
}

TEST(DeleteOldFiles, RemovesFilesOlderThanTheLimitWhateverTheirExtension)
{
    TempDataDir dir;
    const QString folder = dir.logFolder();
    QDir().mkpath(folder);
    const QDateTime now = QDateTime::currentDateTime();
    touch(folder + "20200101.log", now.addDays(-30).addSecs(-60));
    touch(folder + "old.txt", now.addDays(-45));
    touch(folder + "noextension", now.addDays(-31));
    touch(folder + ".hidden", now.addDays(-40));
    touch(folder + "recent.log", now.addDays(-29));
    touch(folder + "today.dat", now);
    QDir().mkpath(folder + "sub");

    EXPECT_EQ(DeleteOldFiles(folder, 30, QStringLiteral("*.*")), 4);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList { "recent.log", "sub", "today.dat" }));
    EXPECT_EQ(DeleteOldFiles(folder + "missing", 30, QStringLiteral("*.*")), 0);
    EXPECT_EQ(DeleteOldFiles(folder, 0, QStringLiteral("*.*")), 2);
}

TEST(ForceFolder, CreatesEveryLevelOfARootedPathOnly)
{
    TempDataDir dir;
    const QString deep = dir.root() + "/a/b/c";
    EXPECT_TRUE(ForceFolder(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(ForceFolder(deep + "/")); // already there
    EXPECT_FALSE(ForceFolder(QStringLiteral("not/rooted")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("not")));
}

TEST(MsgBox, ShowsThroughThePresenterAndLogsAfterwards)
{
    TempDataDir dir;
    MsgBox(QStringLiteral("적립 완료 되었습니다."));
    // A message from a worker thread is handed to the GUI thread.
    std::thread worker([] { MsgBox(QStringLiteral("from worker")); });
    ASSERT_TRUE(waitFor([&] { return presenter().messages().size() == 2; }));
    worker.join();
    EXPECT_EQ(
        presenter().messages(), (QStringList { QStringLiteral("적립 완료 되었습니다."), "from worker" }));
    EXPECT_EQ(presenter().captions(), (QStringList { QStringLiteral("펀칠리"), QStringLiteral("펀칠리") }));
    EXPECT_EQ(dir.logMessages(),
        (QStringList { QStringLiteral("[MsgBox] 적립 완료 되었습니다."), "[MsgBox] from worker" }));

    presenter().answer = false;
    EXPECT_FALSE(MsgQuestion(QStringLiteral("펀칠리"), QStringLiteral("프로그램을 종료하시겠습니까?")));
    EXPECT_EQ(presenter().questions(), QStringList { QStringLiteral("펀칠리|프로그램을 종료하시겠습니까?") });
}

TEST(SmallHelpers, InArrayRedactionAndVersion)
{
    EXPECT_TRUE(InArray("EIdSocketError", { "EIdConnClosedGracefully", "EIdSocketError" }));
    EXPECT_FALSE(InArray("eidsocketerror", { "EIdSocketError" }));
    EXPECT_FALSE(InArray("x", {}));

    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJpZCI6MTAwMX0.abcdefSECRET");
    const QString redacted = RedactUrlSecrets("https://h/store/login?token=" + token);
    EXPECT_FALSE(redacted.contains(QStringLiteral("eyJhbGciOiJIUzI1NiJ9"))) << redacted.toStdString();
    EXPECT_TRUE(redacted.endsWith(QStringLiteral("SECRET)")));
    // The SMS code is a credential too; its last characters would be all of it.
    EXPECT_EQ(RedactUrlSecrets("https://h/v2/jauth/shop/auth?phone=01011112222&auth=1234&is_sub=0"),
        QStringLiteral("https://h/v2/jauth/shop/auth?phone=01011112222&auth=(len 4)&is_sub=0"));
    EXPECT_EQ(RedactUrlSecrets("https://h/a?AUTH=98765"), QStringLiteral("https://h/a?AUTH=(len 5)"));
    EXPECT_EQ(RedactSecret(QString()), QString());
    EXPECT_EQ(GetProductVersion(), QStringLiteral("2.0.0.0"));
    EXPECT_FALSE(GetOSProductName().isEmpty());
}

TEST(SmallHelpers, TokenMembersRedactedInParsedReplies)
{
    const QString longToken(30000, QLatin1Char('x'));
    const struct {
        QString reply;
        QString logged;
    } cases[] = {
        { QStringLiteral("{\"result\":true,\"Token\" : \"abc\\\"def123456\",\"msg\":\"ok\"}"),
            QStringLiteral("{\"result\":true,\"Token\":\"(len 13, ...123456)\",\"msg\":\"ok\"}") },
        // A member name written with an escape is the same member.
        { QStringLiteral("{\"tok\\u0065n\":\"secret-abcdef\"}"),
            QStringLiteral("{\"token\":\"(len 13, ...abcdef)\"}") },
        // Far beyond what a text pattern could match.
        { QStringLiteral("{\"token\":\"") + longToken + QStringLiteral("\"}"),
            QStringLiteral("{\"token\":\"(len 30000, ...xxxxxx)\"}") },
        { QStringLiteral("{\"data\":[{\"TOKEN\":12345678}]}"),
            QStringLiteral("{\"data\":[{\"TOKEN\":\"(len 8, ...345678)\"}]}") },
        // Replies without a token keep their text as received.
        { QStringLiteral("{\"tokens\" : 1, \"msg\":\"토큰\"}"),
            QStringLiteral("{\"tokens\" : 1, \"msg\":\"토큰\"}") },
        { QStringLiteral("{\"token\":null}"), QStringLiteral("{\"token\":null}") },
        { QStringLiteral("<html>502</html>"), QStringLiteral("<html>502</html>") },
        // Not JSON but possibly holding a token: only its length is logged.
        { QStringLiteral("{\"token\":\"abcdef"),
            QStringLiteral("(unreadable reply of 16 characters, not logged)") },
        { QStringLiteral("{\"tok\\u0065n\":\"abcdef"),
            QStringLiteral("(unreadable reply of 21 characters, not logged)") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedactTokenMembers(c.reply), c.logged) << c.reply.left(80).toStdString();
}

namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool topMost = false;
    bool modal = false;
    QStringList logAtShow;
    QStringList buttonTexts; // in the order of the box's buttons
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool picture = false;
    QWidget* owner = nullptr;
    Qt::TextFormat labelFormat = Qt::AutoText; // how the box's label lays its text out
};

// Waits for the message box that `call` opens, notes what it shows and
// presses `press`. Gives up (closing nothing) after a few seconds.
template <typename F> SeenBox answerBox(const TempDataDir& dir, QMessageBox::StandardButton press, F&& call)
{
    SeenBox seen;
    QTimer poll;
    int tries = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ++tries;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.buttons = box->standardButtons();
            seen.topMost = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.modal = box->isModal();
            seen.logAtShow = dir.logMessages();
            for (QAbstractButton* b : box->buttons()) {
                seen.buttonTexts << b->text();
                seen.picture = seen.picture || !b->icon().isNull();
            }
            std::sort(seen.buttonTexts.begin(), seen.buttonTexts.end());
            seen.icon = box->icon();
            seen.picture = seen.picture || !box->iconPixmap().isNull();
            seen.owner = box->parentWidget();
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
                seen.labelFormat = label->textFormat();
            poll.stop();
            box->button(press)->click();
            return;
        }
        if (tries > 500)
            poll.stop();
    });
    poll.start(10);
    call();
    return seen;
}

} // namespace

TEST(MsgBox, TheRealBoxIsATopMostModalOkBoxCaptionedWithTheProgramName)
{
    TempDataDir dir;
    WidgetMessagePresenter real;
    setMessagePresenter(&real);
    const SeenBox shown
        = answerBox(dir, QMessageBox::Ok, [] { MsgBox(QStringLiteral("적립 완료 되었습니다.")); });
    const SeenBox cancelled = answerBox(dir, QMessageBox::Cancel, [] {
        EXPECT_FALSE(MsgQuestion(QStringLiteral("펀칠리"), QStringLiteral("프로그램을 종료하시겠습니까?")));
    });
    QWidget icon;
    const SeenBox accepted = answerBox(dir, QMessageBox::Ok, [&icon] {
        EXPECT_TRUE(
            MsgQuestion(QStringLiteral("펀칠리"), QStringLiteral("프로그램을 종료하시겠습니까?"), &icon));
    });
    setMessagePresenter(&presenter());

    EXPECT_EQ(shown.title, QStringLiteral("펀칠리"));
    EXPECT_EQ(shown.text, QStringLiteral("적립 완료 되었습니다."));
    EXPECT_EQ(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(shown.topMost);
    EXPECT_TRUE(shown.modal);
    // Logged once the user has closed it, not before.
    EXPECT_TRUE(shown.logAtShow.isEmpty()) << shown.logAtShow.join('\n').toStdString();
    EXPECT_EQ(dir.logMessages(), QStringList { QStringLiteral("[MsgBox] 적립 완료 되었습니다.") });

    EXPECT_EQ(cancelled.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(cancelled.topMost);
    EXPECT_EQ(accepted.text, QStringLiteral("프로그램을 종료하시겠습니까?"));

    // Korean buttons and no picture, as the shops' system boxes show them; a
    // question belongs to the window that asks it.
    EXPECT_EQ(shown.buttonTexts, QStringList { QStringLiteral("확인") });
    EXPECT_EQ(cancelled.buttonTexts, (QStringList { QStringLiteral("취소"), QStringLiteral("확인") }));
    for (const SeenBox* box : { &shown, &cancelled, &accepted }) {
        EXPECT_EQ(box->icon, QMessageBox::NoIcon);
        EXPECT_FALSE(box->picture);
    }
    EXPECT_EQ(cancelled.owner, nullptr);
    EXPECT_EQ(accepted.owner, &icon);
}

TEST(MsgBox, ServiceTextIsShownAsPlainTextAndCut)
{
    TempDataDir dir;
    WidgetMessagePresenter real;
    setMessagePresenter(&real);
    // Markup from the service must not render, load the picture or offer the link.
    const QString html
        = QStringLiteral("<b>굵게</b><img src=\"/etc/punchly.png\"><a href=\"file:///etc/passwd\">링크</a>");
    const SeenBox shown = answerBox(dir, QMessageBox::Ok, [&] { MsgBox(html); });
    setMessagePresenter(&presenter());
    EXPECT_EQ(shown.text, html);
    EXPECT_EQ(shown.labelFormat, Qt::PlainText);

    // A message of megabytes is cut for the box and for its log line.
    presenter().clear();
    const QString huge(2'000'000, QLatin1Char('x'));
    MsgBox(huge);
    ASSERT_EQ(presenter().messages().size(), 1);
    const QString cut = presenter().messages()[0];
    EXPECT_EQ(cut.size(), 1000);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("xxx")) && cut.endsWith(QChar(0x2026)));
    EXPECT_EQ(dir.logMessages().last(), QStringLiteral("[MsgBox] ") + cut);
    // A short text, Hangul included, is left whole.
    presenter().clear();
    MsgBox(QStringLiteral("인증번호가 발송되었습니다."));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("인증번호가 발송되었습니다.") });
}
