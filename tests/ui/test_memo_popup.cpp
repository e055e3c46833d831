// The memo and history popup: what the memo panels give back with which
// result, the counters, and the history grid's header and red rows.
#include "TestSupport.h"
#include "WidgetInput.h"

#include "base/JsonRead.h"
#include "base/LoginInfo.h"
#include "ui/MemoPopup.h"
#include "ui/widgets/PictureButton.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::child;

namespace {

// Clicks the centre of the widget with the left button and no modifiers.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center()); }

// Runs the popup modally and presses `button` once it is up.
int execAndClick(TFm_Popup& popup, TNimboImgButtom* button, const std::function<void()>& before = {})
{
    // A zero-delay single shot runs only once exec() has started its event loop, so the edit and
    // the click reach a popup that is already modal. The lambda captures by reference, which holds
    // because exec() blocks until the popup closes and everything it captures is still in scope.
    QTimer::singleShot(0, &popup, [&] {
        if (before)
            before();
        click(button);
    });
    // Returns the result code that the pressed button makes exec() end with.
    return popup.exec();
}

// Counts red text pixels in the grid's cell at row, column.
int redPixels(const QTableWidget& grid, int row, int column)
{
    // Grabs the viewport rather than the whole table, so the rectangle from visualItemRect, which
    // is in viewport coordinates, indexes the image directly.
    const QImage image = grid.viewport()->grab().toImage();
    const QRect cell = grid.visualItemRect(grid.item(row, column));
    int n = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // A pixel counts as red when red is above 200 and green and blue are each below 120.
            // The bool adds 0 or 1, so dark or grey anti-aliased text adds nothing.
            n += c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
    return n;
}

// Two entries for one phone number. The first has a positive point2 ("2") and the second a
// negative one ("-3"), which the grid test expects drawn in red.
const char* const kLog = R"([
    {"member_phone":"01012345678","time_create":"12-01 10:00","content":"적립","point2":"2"},
    {"member_phone":"01012345678","time_create":"12-02 11:00","content":"사용","point2":"-3"}
])";

} // namespace

TEST(Popup, MemoPanelsGiveTheTrimmedTextWithOkAndKeepTheOldTextOnClose)
{
    // The temporary data directory gathers log messages, and the test checks at its end that there
    // are none.
    testsupport::TempDataDir dir;
    {
        TFm_Popup popup(nullptr);
        popup.PopupView_OptionMemo(QStringLiteral("old"));
        // The edit happens inside the running modal loop, so the save button sees "  hello  ", and
        // save_option_memo must hold it trimmed to "hello".
        EXPECT_EQ(execAndClick(popup, child<TNimboImgButtom>(&popup, "btn_save_option"),
                      [&] {
                          child<QPlainTextEdit>(&popup, "edit_memo_option")
                              ->setPlainText(QStringLiteral("  hello  "));
                      }),
            TFm_Popup::ResultOk);
        EXPECT_EQ(popup.save_option_memo, QStringLiteral("hello"));
        // isVisibleTo is judged relative to the popup, so it still answers after exec() has
        // returned and the popup is hidden.
        EXPECT_TRUE(child<QWidget>(&popup, "Panel_OptionMemo")->isVisibleTo(&popup));
        EXPECT_FALSE(child<QWidget>(&popup, "Panel_Log")->isVisibleTo(&popup));
        // The option memo panel sizes the popup to 263 by 255; the history panel below gives 263
        // by 313.
        EXPECT_EQ(popup.size(), QSize(263, 255));
    }
    struct Case {
        const char* name;
        bool cross; // the close cross, else "취소"
    } cases[] = { { "cross", true }, { "cancel", false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFm_Popup popup(nullptr);
        // Each case starts from the old text, edits it and leaves without saving. Both the cross
        // and the cancel button must return ResultClose and leave save_member_memo at the text
        // passed in.
        popup.PopupView_MemberMemo(QStringLiteral("기존 메모"));
        EXPECT_EQ(execAndClick(popup,
                      c.cross ? child<TNimboImgButtom>(&popup, "btn_close_member")
                              : child<TNimboImgButtom>(&popup, "btn_cancel_member"),
                      [&] {
                          child<QPlainTextEdit>(&popup, "edit_memo_member")
                              ->setPlainText(QStringLiteral("바뀐 메모"));
                      }),
            TFm_Popup::ResultClose);
        EXPECT_EQ(popup.save_member_memo, QStringLiteral("기존 메모"));
    }
    // Nothing the popup does is logged.
    EXPECT_TRUE(dir.logMessages().isEmpty()) << dir.logMessages().join('\n').toStdString();
}

TEST(Popup, CountersCutAtOneHundredAndEnterAddsNoLine)
{
    TFm_Popup popup(nullptr);
    // Forty characters give the counter "(40/100)" before any key is pressed.
    popup.PopupView_MemberMemo(QString(40, QLatin1Char('a')));
    QPlainTextEdit* memo = child<QPlainTextEdit>(&popup, "edit_memo_member");
    QLabel* counter = child<QLabel>(&popup, "lb_cnt_member");
    EXPECT_EQ(counter->text(), QStringLiteral("(40/100)"));

    // The popup must be shown and the editor focused for QTest key clicks to reach it.
    popup.show();
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    // Both Return and keypad Enter are sent; the text is still the same 40 characters, so neither
    // key adds a line.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClick(memo, Qt::Key_Enter);
    EXPECT_EQ(memo->toPlainText(), QString(40, QLatin1Char('a')));

    // 150 Hangul syllables set from code are cut to 100. The limit counts characters, not bytes,
    // and applies to setPlainText as well as to typing.
    memo->setPlainText(QString(150, QChar(0xAC00)));
    EXPECT_EQ(memo->toPlainText(), QString(100, QChar(0xAC00)));
    EXPECT_EQ(counter->text(), QStringLiteral("(100/100)"));
    // At the limit a typed character is refused, so the length stays 100.
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(memo->toPlainText().size(), 100);

    // The option panel keeps a counter of its own; opened with an empty string it reads "(0/100)".
    popup.PopupView_OptionMemo(QString());
    EXPECT_EQ(child<QLabel>(&popup, "lb_cnt_option")->text(), QStringLiteral("(0/100)"));
}

TEST(Popup, HistoryGridHeaderFollowsTheShopKindAndDeductionsAreRed)
{
    testsupport::TempDataDir dir;
    for (bool pointShop : { false, true }) {
        SCOPED_TRACE(pointShop ? "point shop" : "stamp shop");
        // LoginInfo() is shared state and is set before the popup is built; it decides the title
        // of column 2.
        LoginInfo().PointShop = pointShop;
        TFm_Popup popup(nullptr);
        popup.PopupView_Log(nlohmann::json::parse(kLog));
        QTableWidget* grid = child<QTableWidget>(&popup, "grid_memlog");
        EXPECT_EQ(grid->horizontalHeaderItem(2)->text(),
            pointShop ? QStringLiteral("포인트") : QStringLiteral("스탬프 수"));
        EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("일자"));
        // The phone number from the entries is shown in parentheses with dashes after the third
        // and seventh digits, so "01012345678" becomes "(010-1234-5678)".
        EXPECT_EQ(child<QLabel>(&popup, "lb_phone")->text(), QStringLiteral("(010-1234-5678)"));
        ASSERT_EQ(grid->rowCount(), 2);
        EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("-3"));
        EXPECT_EQ(popup.size(), QSize(263, 313));
        // The pixel checks need the window exposed, so that grab() renders the laid-out grid.
        popup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
        // Every column of row 1 (point2 "-3") must hold red pixels, and no column of row 0 (point2
        // "2") may hold any.
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(redPixels(*grid, 0, column), 0) << column;
            EXPECT_GT(redPixels(*grid, 1, column), 0) << column;
        }
    }
}

TEST(Popup, HistoryDatesShowTheDayOverTheTimeUncut)
{
    testsupport::TempDataDir dir;
    TFm_Popup popup(nullptr);
    // The first two time_create values carry a date and a time, the third only a date.
    popup.PopupView_Log(nlohmann::json::parse(R"([
        {"member_phone":"01012345678","time_create":"2024-11-20 08:55:12","content":"적립","point2":"+10"},
        {"member_phone":"01012345678","time_create":"2024-11-30 09:41:05","content":"사용","point2":"-5"},
        {"member_phone":"01012345678","time_create":"2024-12-01","content":"적립","point2":"+2"}
    ])"));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    const QTableWidget& grid = *child<QTableWidget>(&popup, "grid_memlog");
    const QImage image = grid.viewport()->grab().toImage();
    // Expected text lines in column 0: two for a date with a time, the day above the time, and one
    // for a bare date.
    const struct {
        int row;
        int lines;
    } cases[] = { { 0, 2 }, { 1, 2 }, { 2, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QRect cell = grid.visualItemRect(grid.item(c.row, 0));
        // Without the line under the cell.
        const testsupport::Ink ink = testsupport::inkIn(image, cell.adjusted(0, 0, 0, -1));
        // Checks the line count and that the ink box lies strictly inside the cell on both sides,
        // so no character is clipped.
        EXPECT_EQ(ink.lines, c.lines);
        EXPECT_GT(ink.box.left(), cell.left()) << "cut on the left";
        EXPECT_LT(ink.box.right(), cell.right()) << "cut on the right";
    }
    // The row with a bare date, drawn on one line, is 22 pixels high.
    EXPECT_EQ(grid.rowHeight(2), 22);
}

TEST(Popup, AnEmptyHistoryShowsTheEmptyGrid)
{
    TFm_Popup popup(nullptr);
    // An empty JSON array still switches the popup to the history panel.
    popup.PopupView_Log(nlohmann::json::array());
    EXPECT_TRUE(child<QWidget>(&popup, "Panel_Log")->isVisibleTo(&popup));
    // The header and one empty row, no phone to show.
    const QTableWidget* grid = child<QTableWidget>(&popup, "grid_memlog");
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->columnCount(), 3);
    // With no entries there is no member_phone to read, so lb_phone stays empty.
    EXPECT_TRUE(child<QLabel>(&popup, "lb_phone")->text().isEmpty());
}
