// The picture button: which image shows in which state, the group rule, the
// caption and the click events.
#include "ui/widgets/PictureButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QPixmap solid(const QColor& c, QSize size = QSize(30, 20))
{
    QPixmap p(size);
    p.fill(c);
    return p;
}

const QColor kNormal(10, 10, 10);
const QColor kOver(20, 200, 20);
const QColor kDown(200, 20, 20);
const QColor kDisabled(120, 120, 120);

QColor shown(const TNimboImgButtom& b) { return b.picture().toImage().pixelColor(0, 0); }

void send(
    QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint pos = QPoint(5, 5))
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void moveOver(QWidget* w, Qt::MouseButtons held = Qt::NoButton)
{
    send(w, QEvent::MouseMove, Qt::NoButton, held);
}
void press(QWidget* w) { send(w, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton); }
void release(QWidget* w, QPoint pos = QPoint(5, 5))
{
    send(w, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pos);
}
void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

struct StateCase {
    const char* name;
    bool hasOver;
    bool hasDisable;
    bool down;
    bool enabled;
    TNimboMouseStatus mouse;
    QColor expected;
};

class StateTable : public ::testing::TestWithParam<StateCase> { };

TEST_P(StateTable, ShowsTheImageOfItsState)
{
    const StateCase& c = GetParam();
    QWidget owner;
    auto* b = new TNimboImgButtom(&owner);
    b->setOverImage(c.hasOver ? solid(kOver) : QPixmap());
    b->setDownImage(solid(kDown));
    b->setDisableImage(c.hasDisable ? solid(kDisabled) : QPixmap());
    b->setNormalImage(solid(kNormal));
    b->setDown(c.down);
    b->setEnabled(c.enabled);
    // Disabled widgets get no mouse input; the state is reached while enabled.
    const bool enabled = c.enabled;
    b->setEnabled(true);
    if (c.mouse != TNimboMouseStatus::NMouseNone)
        moveOver(b);
    if (c.mouse == TNimboMouseStatus::NMouseDown)
        press(b);
    b->setEnabled(enabled);
    EXPECT_EQ(b->mouseStatus(), c.mouse);
    EXPECT_EQ(shown(*b), c.expected) << c.name;
}

using S = TNimboMouseStatus;
INSTANTIATE_TEST_SUITE_P(NimboImgButton, StateTable,
    ::testing::Values(StateCase { "rest", true, false, false, true, S::NMouseNone, kNormal },
        StateCase { "hover", true, false, false, true, S::NMouseMove, kOver },
        // Without an over image the picture stays what it was.
        StateCase { "hover without over image", false, false, false, true, S::NMouseMove, kNormal },
        // A press alone shows the normal image, not the down one.
        StateCase { "pressed", true, false, false, true, S::NMouseDown, kNormal },
        StateCase { "down at rest", true, false, true, true, S::NMouseNone, kDown },
        StateCase { "down hovered", true, false, true, true, S::NMouseMove, kDown },
        StateCase { "down pressed", true, false, true, true, S::NMouseDown, kDown },
        StateCase { "disabled with image", true, true, false, false, S::NMouseNone, kDisabled },
        StateCase { "disabled and down with image", true, true, true, false, S::NMouseNone, kDisabled },
        StateCase { "disabled without image", true, false, true, false, S::NMouseNone, kDown }),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(NimboImgButton, OnlyItsOwnEnabledShowsTheDisabledImage)
{
    QWidget owner;
    auto* b = new TNimboImgButtom(&owner);
    b->setDisableImage(solid(kDisabled));
    b->setNormalImage(solid(kNormal));

    // A disabled parent blocks the mouse but keeps the button's picture.
    owner.setEnabled(false);
    EXPECT_TRUE(b->enabledSetting());
    EXPECT_EQ(shown(*b), kNormal);
    // Disabled by its own setting while the parent is disabled too.
    b->setEnabled(false);
    EXPECT_EQ(shown(*b), kDisabled);
    owner.setEnabled(true);
    EXPECT_FALSE(b->enabledSetting());
    EXPECT_EQ(shown(*b), kDisabled);
    b->setEnabled(true);
    EXPECT_EQ(shown(*b), kNormal);
    // Through the QWidget interface as well.
    static_cast<QWidget*>(b)->setEnabled(false);
    EXPECT_EQ(shown(*b), kDisabled);
    static_cast<QWidget*>(b)->setEnabled(true);
    EXPECT_EQ(shown(*b), kNormal);
}

TEST(NimboImgButton, MouseSequenceMovesThroughTheStates)
{
    QWidget owner;
    auto* b = new TNimboImgButtom(&owner);
    b->setOverImage(solid(kOver));
    b->setNormalImage(solid(kNormal));
    EXPECT_EQ(b->size(), QSize(30, 20)) << "takes the size of its picture";

    moveOver(b);
    EXPECT_EQ(shown(*b), kOver);
    press(b);
    EXPECT_EQ(b->mouseStatus(), S::NMouseDown);
    // Moving with the button held keeps the pressed state and its image.
    moveOver(b, Qt::LeftButton);
    EXPECT_EQ(b->mouseStatus(), S::NMouseDown);
    EXPECT_EQ(shown(*b), kNormal);
    release(b);
    EXPECT_EQ(b->mouseStatus(), S::NMouseMove);
    EXPECT_EQ(shown(*b), kOver);
    leave(b);
    EXPECT_EQ(b->mouseStatus(), S::NMouseNone);
    EXPECT_EQ(shown(*b), kNormal);
}

TEST(NimboImgButton, LazyOverAndDownImagesAreDrawnOnceWhenFirstShown)
{
    QWidget owner;
    auto* b = new TNimboImgButtom(&owner);
    b->setNormalImage(solid(kNormal));
    int overDrawn = 0;
    int downDrawn = 0;
    b->setOverImage([&] {
        ++overDrawn;
        return solid(kOver);
    });
    b->setDownImage([&] {
        ++downDrawn;
        return solid(kDown);
    });
    EXPECT_EQ(overDrawn + downDrawn, 0) << "nothing drawn before a state needs it";

    moveOver(b);
    EXPECT_EQ(shown(*b), kOver);
    b->setDown(true);
    EXPECT_EQ(shown(*b), kDown);
    b->setDown(false);
    leave(b);
    moveOver(b);
    EXPECT_EQ(shown(*b), kOver);
    EXPECT_EQ(b->overImage().toImage().pixelColor(0, 0), kOver);
    EXPECT_EQ(b->downImage().toImage().pixelColor(0, 0), kDown);
    EXPECT_EQ(overDrawn, 1);
    EXPECT_EQ(downDrawn, 1);

    // A picture set later replaces the pending drawing.
    b->setOverImage([&] {
        ++overDrawn;
        return solid(kOver);
    });
    b->setOverImage(solid(kDisabled));
    EXPECT_EQ(b->overImage().toImage().pixelColor(0, 0), kDisabled);
    EXPECT_EQ(overDrawn, 1);
}

TEST(NimboImgButton, DownIsExclusiveWithinAGroupOfTheSameOwner)
{
    QWidget owner;
    QWidget otherOwner;
    // The window owns the buttons, whichever of its panels holds them.
    QWidget* panels[2] = { new QWidget(&owner), new QWidget(&owner) };
    // A separate window inside the owner's tree is another owner.
    auto* dialog = new QWidget(&owner, Qt::Window);
    TNimboImgButtom* g[3];
    for (int i = 0; i < 3; ++i) {
        auto* b = g[i] = new TNimboImgButtom(i == 0 ? &owner : panels[i - 1]);
        b->setNormalImage(solid(kNormal));
        b->setDownImage(solid(kDown));
        b->setGroupIndex(1);
    }
    auto* otherGroup = new TNimboImgButtom(&owner);
    otherGroup->setGroupIndex(2);
    auto* elsewhere = new TNimboImgButtom(&otherOwner);
    elsewhere->setGroupIndex(1);
    auto* inDialog = new TNimboImgButtom(dialog);
    inDialog->setGroupIndex(1);
    otherGroup->setDown(true);
    elsewhere->setDown(true);
    inDialog->setDown(true);

    g[0]->setDown(true);
    g[1]->setDown(true);
    EXPECT_FALSE(g[0]->down());
    EXPECT_TRUE(g[1]->down());
    EXPECT_FALSE(g[2]->down());
    EXPECT_EQ(shown(*g[0]), kNormal) << "the released one shows its normal image again";
    g[2]->setDown(true);
    EXPECT_EQ(int(g[0]->down()) + int(g[1]->down()) + int(g[2]->down()), 1);
    EXPECT_TRUE(g[2]->down());
    EXPECT_TRUE(otherGroup->down()) << "another group index is left alone";
    EXPECT_TRUE(elsewhere->down()) << "another owner is left alone";
    EXPECT_TRUE(inDialog->down()) << "a window of its own is another owner";

    // Group 0 means no group: downs do not clear each other.
    g[0]->setGroupIndex(0);
    g[1]->setGroupIndex(0);
    g[0]->setDown(true);
    g[1]->setDown(true);
    EXPECT_TRUE(g[0]->down());
    EXPECT_TRUE(g[2]->down());
}

TEST(NimboImgButton, CaptionIsCentredOnTheShownCopyOnly)
{
    QWidget owner;
    auto* b = new TNimboImgButtom(&owner);
    const QPixmap white = solid(Qt::white, QSize(200, 60));
    b->setNormalImage(white);
    QFont f = b->captionFont();
    f.setPixelSize(30);
    b->setCaptionFont(f);
    b->setCaption(QStringLiteral("II"));

    const QImage img = b->picture().toImage();
    // Ink only in the middle columns: left and right quarters stay white.
    auto inkInColumns = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y).lightness() < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkInColumns(70, 130));
    EXPECT_FALSE(inkInColumns(0, 50));
    EXPECT_FALSE(inkInColumns(150, 200));
    EXPECT_EQ(b->normalImage().toImage().pixelColor(100, 30), QColor(Qt::white)) << "stored image untouched";

    // A caption wider than the picture is clipped, not a crash or a resize.
    b->setCaption(QString(60, QLatin1Char('W')));
    EXPECT_EQ(b->picture().size(), QSize(200, 60));
    EXPECT_LT(b->picture().toImage().pixelColor(0, 30).lightness(), 255);
}

TEST(NimboImgButton, ClicksAndDoubleClicks)
{
    QWidget owner;
    auto* b = new TNimboImgButtom(&owner);
    b->setNormalImage(solid(kNormal));
    QSignalSpy clicks(b, &TNimboImgButtom::clicked);
    QSignalSpy doubles(b, &TNimboImgButtom::doubleClicked);

    press(b);
    release(b);
    EXPECT_EQ(clicks.count(), 1);

    // The second press of a double click raises the double click; its release
    // is not another click.
    send(b, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    release(b);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);

    // Released outside the button: no click.
    press(b);
    release(b, QPoint(500, 500));
    EXPECT_EQ(clicks.count(), 1);

    // A right click is not a click.
    send(b, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    send(b, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace
