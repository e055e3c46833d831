// The waiting icon: its saved place, dragging, its click and its exit question.
#include "base/AppConfig.h"
#include "support/TestSupport.h"
#include "support/WidgetInput.h"
#include "ui/WaitingIcon.h"
#include "ui/widgets/PictureButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

using testsupport::child;
using testsupport::mouse;
using testsupport::TempDataDir;

namespace {

// Replaces any earlier config file with one holding only the TFm_Wait section, so each case starts
// from exactly these Top and Left strings. The values go in unchecked, so text that is not a
// number reaches the reader as written.
void savePlace(const QString& top, const QString& left)
{
    QFile f(configIniPath());
    // The temporary data directory may not yet hold the config folder, and open would fail without
    // it.
    QDir().mkpath(QFileInfo(f).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[TFm_Wait]\r\nTop=%1\r\nLeft=%2\r\n").arg(top, left).toUtf8());
}

// The release carries NoButton because the buttons state is taken after the left button has been
// let go.
void click(QWidget* w)
{
    mouse(w, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
}

TEST(WaitIcon, RestoresTheSavedPlaceByTheRules)
{
    TempDataDir dir;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The last left and top edges that keep the icon on the primary screen.
    const int lastLeft = area.x() + area.width() - 85;
    // For example, an area at y=0 that is 1040 high gives 955, so the 85-pixel icon ends exactly
    // at 1040 and one pixel more crosses the edge.
    const int lastTop = area.y() + area.height() - 85;
    struct Case {
        const char* name;
        QString top;
        QString left;
        int x; // -1: the first, screen-centred coordinate stays
        int y;
    };
    // Per these expectations, an out-of-range value drops both coordinates, while a zero keeps
    // only its own coordinate. Non-numeric text counts as zero, so both coordinates keep their
    // centred values.
    const Case cases[] = {
        { "both applied", "120", "200", 200, 120 },
        { "negative left drops both", "120", "-5", -1, -1 },
        { "left beyond the work area drops both", "120", QString::number(lastLeft + 1), -1, -1 },
        { "left at the last place on screen", "120", QString::number(lastLeft), lastLeft, 120 },
        { "top of 0 keeps the current top", "0", "200", 200, -1 },
        { "left of 0 keeps the current left", "150", "0", -1, 150 },
        { "not numbers read as 0", "abc", "x1", -1, -1 },
        { "top above the work area drops both", "-900", "300", -1, -1 },
        { "top below the work area drops both", QString::number(lastTop + 1), "300", -1, -1 },
        { "top at the last place on screen", QString::number(lastTop), "300", 300, lastTop },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is rewritten before each new icon is built, so a case never reads the previous
        // case's place.
        savePlace(c.top, c.left);
        TFm_Wait icon;
        // Taken before show, this is the constructor's placement; show then applies the saved
        // place.
        const QPoint centred = icon.pos();
        // Half of 85 is taken as 42. On a 1920x1080 screen QRect::center is (959,539), which gives
        // (917,497).
        EXPECT_EQ(centred, QGuiApplication::primaryScreen()->geometry().center() - QPoint(42, 42));
        icon.show();
        EXPECT_EQ(icon.size(), QSize(85, 85));
        EXPECT_EQ(icon.x(), c.x < 0 ? centred.x() : c.x);
        EXPECT_EQ(icon.y(), c.y < 0 ? centred.y() : c.y);
    }
}

TEST(WaitIcon, MissingConfigKeepsTheCentredPlace)
{
    // The fresh directory holds no config file, so show must leave the constructor's position
    // alone.
    TempDataDir dir;
    TFm_Wait icon;
    const QPoint centred = icon.pos();
    icon.show();
    EXPECT_EQ(icon.pos(), centred);
}

TEST(WaitIcon, DraggedPlaceSurvivesARestart)
{
    TempDataDir dir;
    QPoint dropped;
    {
        TFm_Wait icon;
        icon.show();
        const QPoint start = icon.pos();
        // Where the system has no move loop (this test platform) the bar is
        // dragged by hand.
        // Positions are local to the bar, which moves with the pointer.
        const QPoint grab = start + QPoint(10, 10);
        // The icon's position is read at each call, so every event is converted after the previous
        // one has moved the window.
        auto local = [&](QPoint global) { return global - icon.pos(); };
        TNimboImgButtom* bar = child<TNimboImgButtom>(&icon, "Image1");
        mouse(bar, QEvent::MouseButtonPress, local(grab), Qt::LeftButton);
        mouse(bar, QEvent::MouseMove, local(grab + QPoint(30, 20)), Qt::LeftButton);
        mouse(bar, QEvent::MouseButtonRelease, local(grab + QPoint(60, 40)), Qt::NoButton);
        dropped = icon.pos();
        // The window moves by the pointer's total offset from the press, here (60,40). It does not
        // move to the bar-local point.
        EXPECT_EQ(dropped, start + QPoint(60, 40));
    }
    // The inner scope has destroyed the first icon, and this one reads the place stored in the
    // same directory.
    TFm_Wait again;
    again.show();
    EXPECT_EQ(again.pos(), dropped);
}

TEST(WaitIcon, PictureClickHidesThenRaisesOnWaitClick)
{
    TempDataDir dir;
    TFm_Wait icon;
    icon.show();
    QList<bool> visibleAtEvent;
    // A recorded false means the icon is already hidden when OnWaitClick fires.
    QObject::connect(&icon, &TWaitView::OnWaitClick, [&] { visibleAtEvent << icon.isVisible(); });
    TNimboImgButtom* logo = child<TNimboImgButtom>(&icon, "img_bg");
    click(logo);
    EXPECT_EQ(visibleAtEvent, QList<bool> { false });
    // The second press of a double click counts once more.
    icon.show();
    // No plain press comes first. A second entry therefore shows that the double-click event alone
    // starts the click.
    mouse(logo, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton);
    mouse(logo, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
    EXPECT_EQ(visibleAtEvent.size(), 2);
}

TEST(WaitIcon, ExitAsksFirstFromTheButtonAndFromTheSystemClose)
{
    TempDataDir dir;
    // The shared presenter answers every question with its answer field and records each text and
    // owner.
    auto& presenter = testsupport::presenter();
    TFm_Wait icon;
    QSignalSpy closing(&icon, &TWaitView::OnFormClose);
    icon.show();

    // With a refusal, the button and close() each ask once. That gives the two identical questions
    // and no OnFormClose.
    presenter.answer = false;
    click(child<TNimboImgButtom>(&icon, "btn_exit"));
    // close() returns false because the close event was ignored after the refusal.
    EXPECT_FALSE(icon.close()) << "the system close is refused";
    EXPECT_TRUE(icon.isVisible());
    EXPECT_EQ(closing.count(), 0);
    EXPECT_EQ(presenter.questions(), QStringList(2, QStringLiteral("펀칠리|프로그램을 종료하시겠습니까?")));
    EXPECT_EQ(presenter.questionOwners(), (QList<QObject*> { &icon, &icon }))
        << "the box belongs to the icon";
    EXPECT_FALSE(child<TNimboImgButtom>(&icon, "btn_exit")->down())
        << "the pressed look ends with the release";

    // With a yes, the close goes through, OnFormClose fires once and the close is logged under the
    // form's tag.
    presenter.answer = true;
    icon.close();
    EXPECT_FALSE(icon.isVisible());
    EXPECT_EQ(closing.count(), 1);
    EXPECT_TRUE(dir.logMessages().contains(QStringLiteral("[TFm_Wait.FormClose]")));
}

} // namespace
