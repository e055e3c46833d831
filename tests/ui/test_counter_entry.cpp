// What the staff sees and types into on both counter screens: number boxes
// that take digits whatever brings them (keys, the Hangul input method, a
// paste, the program itself), the red frame on the box the keypad types
// into, the waiting popup that hides the screen under it, the staff lists'
// scroll bars and captions too long for their face.
#include "LoginTestHelpers.h"

#include "ui/MemberPanel.h"
#include "ui/PointScreen.h"
#include "ui/StampScreen.h"
#include "ui/widgets/CaptionLabel.h"
#include "ui/widgets/PictureButton.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <memory>

using namespace logintest;
using testsupport::presenter;

namespace {

// Key presses carrying `text` one character at a time (QTest types ASCII only).
void typeKeys(QLineEdit* box, const QString& text)
{
    for (const QChar c : text) {
        const int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(box, &release);
    }
}

// What an input method in Hangul mode sends for a syllable: the letter being
// composed, then the commit.
void compose(QLineEdit* box, const QString& preedit, const QString& commit)
{
    QInputMethodEvent composing(preedit, {});
    QCoreApplication::sendEvent(box, &composing);
    QInputMethodEvent done;
    done.setCommitString(commit);
    QCoreApplication::sendEvent(box, &done);
}

class CounterEntryTest : public DemoBackedTest {
protected:
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        TLoginInfo& li = LoginInfo();
        li.Login = true;
        li.Percent = 5;
        li.PointCeil = true;
        li.ShopId = QStringLiteral("1001");
        li.StaffList = { QStringLiteral("김민지"), QStringLiteral("박서준"), QStringLiteral("이하늘"),
            QStringLiteral("최유나"), QStringLiteral("정다은"), QStringLiteral("한지우"),
            QStringLiteral("오세린") };
        li.OptionList = { QStringLiteral("매장"), QStringLiteral("직접입력") };
    }

    template <class Screen> std::unique_ptr<Screen> open()
    {
        auto screen = std::make_unique<Screen>();
        EXPECT_TRUE(showActive(*screen));
        screen->MemgerInfo(iconRecord());
        presenter().clear();
        return screen;
    }
};

TEST_F(CounterEntryTest, NumberBoxesTakeOnlyDigitsWhateverBringsThem)
{
    auto stamp = open<TFm_StampShop>();
    click(btn(stamp, "btn_member"));
    auto point = open<TFm_PointShop>();
    struct Case {
        const char* name;
        QLineEdit* box;
        QString start;
        QString typed;
    } cases[] = {
        { "phone", edit(stamp, "edit_phone"), QStringLiteral("010-"), QStringLiteral("010-12") },
        { "count", edit(stamp, "edit_stamp"), QString(), QStringLiteral("12") },
        { "member search", edit(stamp, "edit_findmember"), QString(), QStringLiteral("12") },
        { "amount", edit(point, "edit_price"), QString(), QStringLiteral("12") },
        { "points", edit(point, "edit_point"), QString(), QStringLiteral("12") },
        { "point screen's phone", edit(point, "edit_phone"), QStringLiteral("010-"),
            QStringLiteral("010-12") },
    };
    QGuiApplication::clipboard()->setText(QStringLiteral("3ㅁ"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.box->setText(c.start);
        // Keys: the digit only; the dashes and separators are the program's.
        typeKeys(c.box, QStringLiteral("a-,ㅁ1"));
        EXPECT_EQ(c.box->text(), c.start + QLatin1Char('1'));
        // Hangul mode: a composed letter never gets in, a digit before it does.
        compose(c.box, QStringLiteral("ㅁ"), QStringLiteral("ㅁ"));
        compose(c.box, QStringLiteral("가"), QStringLiteral("2가"));
        compose(c.box, QString(), QStringLiteral("-"));
        EXPECT_EQ(c.box->text(), c.typed);
        // A paste with a letter is refused; a write of the program is kept to digits.
        c.box->paste();
        EXPECT_EQ(c.box->text(), c.typed);
        c.box->setText(c.box->text() + QStringLiteral("ㄱ"));
        EXPECT_EQ(c.box->text(), c.typed);
    }
    // The search box holds a whole phone number, no more.
    edit(stamp, "edit_findmember")->clear();
    QTest::keyClicks(edit(stamp, "edit_findmember"), QStringLiteral("010123456789"));
    EXPECT_EQ(edit(stamp, "edit_findmember")->text(), QStringLiteral("01012345678"));
}

TEST_F(CounterEntryTest, TheBoxTheKeypadTypesIntoIsFramedInRed)
{
    using Frames = QList<std::pair<QLineEdit*, TNimboImgButtom*>>;
    // Only the box the keypad writes into shows its frame down (red).
    const auto framed = [](TFm_CounterShop& s, const Frames& frames, QLineEdit* expected) {
        EXPECT_EQ(s.keypadTarget(), expected);
        for (const auto& [box, frame] : frames)
            EXPECT_EQ(frame->down(), box == expected) << box->objectName().toStdString();
    };

    auto stamp = open<TFm_StampShop>();
    const Frames stampFrames { { edit(stamp, "edit_phone"), btn(stamp, "img_phone") },
        { edit(stamp, "edit_stamp"), btn(stamp, "img_stamp") },
        { edit(stamp, "edit_findmember"), btn(stamp, "Image7") } };
    framed(*stamp, stampFrames, edit(stamp, "edit_phone"));
    click(edit(stamp, "edit_stamp"));
    framed(*stamp, stampFrames, edit(stamp, "edit_stamp"));
    click(btn(stamp, "btn_member"));
    framed(*stamp, stampFrames, edit(stamp, "edit_findmember"));
    click(btn(stamp, "btn_saveuse"));
    framed(*stamp, stampFrames, edit(stamp, "edit_phone"));
    stamp.reset();

    auto point = open<TFm_PointShop>();
    const Frames pointFrames { { edit(point, "edit_phone"), btn(point, "img_phone") },
        { edit(point, "edit_price"), btn(point, "edit_price_bg") },
        { edit(point, "edit_point"), btn(point, "edit_point_bg") } };
    framed(*point, pointFrames, edit(point, "edit_phone"));
    click(edit(point, "edit_price"));
    framed(*point, pointFrames, edit(point, "edit_price"));
    click(edit(point, "edit_point"));
    framed(*point, pointFrames, edit(point, "edit_point"));
    click(btn(point, "btn_cancel_dual"));
    framed(*point, pointFrames, edit(point, "edit_phone"));
}

TEST_F(CounterEntryTest, TheWaitingPopupHidesTheAmountAndPointsUnderIt)
{
    LoginInfo().OP_DualMonitor = true;
    // The amount and point rows as seen through the popup (one monitor: the
    // popup stays over the screen).
    const auto rowsUnderPopup = [this](const QString& amount) {
        auto s = open<TFm_PointShop>();
        edit(s, "edit_price")->setText(amount);
        click(btn(s, "btn_pass_dual"));
        EXPECT_TRUE(wgt(s, "Panel_DualPopup")->isVisible());
        return s->grab(QRect(168, 304, 263, 88)).toImage();
    };
    EXPECT_EQ(rowsUnderPopup(QStringLiteral("88888888")), rowsUnderPopup(QStringLiteral("20")));
}

TEST_F(CounterEntryTest, TheGapsBetweenTheKeysDragTheWindowLikeTheBody)
{
    auto stamp = open<TFm_StampShop>();
    TFm_Login login;
    const struct {
        const char* screen;
        QWidget* window;
    } cases[] = { { "counter", stamp.get() }, { "login", &login } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        QWidget* body = btn(c.window, "Image1");
        // Between the keys 1 and 2, and between 1 and 4.
        for (const QPoint gap : { QPoint(546, 130), QPoint(500, 184) })
            EXPECT_EQ(c.window->childAt(gap), body) << gap.x() << "," << gap.y();
        EXPECT_EQ(c.window->childAt(QPoint(500, 130)), key(c.window, 1));
    }
}

TEST_F(CounterEntryTest, OnlyThePointScreensStaffListHasAScrollBar)
{
    auto stamp = open<TFm_StampShop>();
    click(btn(stamp, "staff_bg"));
    ASSERT_TRUE(lst(stamp, "staff_list")->isVisible());
    EXPECT_FALSE(lst(stamp, "staff_list")->verticalScrollBar()->isVisible());
    stamp.reset();
    auto point = open<TFm_PointShop>();
    click(btn(point, "staff_bg"));
    ASSERT_TRUE(lst(point, "staff_list")->isVisible());
    EXPECT_TRUE(lst(point, "staff_list")->verticalScrollBar()->isVisible());
}

TEST_F(CounterEntryTest, ALongCaptionShowsTheLinesThatFitItsFace)
{
    auto s = open<TFm_StampShop>();
    auto* caption = qobject_cast<TCaptionLabel*>(lbl(s, "option_label"));
    ASSERT_NE(caption, nullptr);
    const int lineHeight = QFontMetrics(caption->font()).lineSpacing();
    EXPECT_EQ(caption->shownLines(), QStringList { QStringLiteral("선택") });

    const QString memo
        = QStringLiteral("포장 손님 케이크 초 두 개와 생일 카드 따로 챙겨 주세요 오후 세 시 방문");
    lbl(s, "option_label")->setText(memo);
    const QStringList lines = caption->shownLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_LE(int(lines.size()) * lineHeight, caption->height()) << "nothing cut at the top or bottom";
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(memo.startsWith(lines.first()));
    EXPECT_EQ(lbl(s, "option_label")->text(), memo) << "the whole text is what is sent";
}

} // namespace
