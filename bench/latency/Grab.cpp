/*
 * Drives the signed-in program through a fixed sequence of screens and saves a PNG of each state
 * into one folder. grabWindows runs two Sessions in turn, first the stamp shop and then the point
 * shop, each destroyed at the end of its block before the next one signs in. Inside a session it
 * reaches each state with the keypad and the named buttons from Session.h. whenModal sets up the
 * grab of a modal dialog before the click that opens it. Every save result is and-ed into the
 * return value, so one failed picture makes the whole call false while the remaining pictures are
 * still taken.
 */
#include "Grab.h"

#include "FrameProbe.h"
#include "Session.h"

#include "ui/CounterScreen.h"
#include "ui/MemberPanel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace latency {

namespace {

    // Grabs the widget's current rendering and writes it to folder as name plus ".png"; a null
    // widget or a failed write gives false without stopping the sequence.
    bool save(QWidget* w, const QString& folder, const char* name)
    {
        return w && w->grab().save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
    }

    // Runs `inside` once the next modal window is up, then closes it.
    void whenModal(const std::function<void(QDialog*)>& inside)
    {
        // The zero-delay timer fires on a later pass of the event loop, after the click has opened
        // the dialog; if no modal widget is up by then, nothing is grabbed and the caller's flag
        // stays false.
        QTimer::singleShot(0, [inside] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            (void)QTest::qWaitForWindowExposed(dialog);
            inside(dialog);
            // Rejecting ends the dialog, so the click that opened it can return and the sequence
            // goes on.
            dialog->reject();
        });
    }

} // namespace

bool grabWindows(testsupport::DemoService& service, const QString& folder, const QString& memberSuffix,
    const QString& historyPhone)
{
    // mkpath also succeeds when the folder already exists; its result is not checked, so a folder
    // that cannot be made shows up only as failed saves.
    QDir().mkpath(folder);
    bool ok = true;
    {
        // Each session lives only inside its block, so the stamp shop is torn down before the
        // point shop signs in.
        Session s(service, QStringLiteral("11112222"));
        if (!s.ok())
            return false;
        ok &= save(s.icon(), folder, "icon");
        TFm_CounterShop* screen = s.open();
        ok &= save(screen, folder, "stamp_open");
        // A number is typed and + is pressed once, so the "stamp_typed" picture shows both a phone
        // number and a count.
        pressKeys(screen, QStringLiteral("0101234"));
        click(named<QWidget>(screen, "btn_plus"));
        ok &= save(screen, folder, "stamp_typed");

        click(named<QWidget>(screen, "btn_member"));
        pressKeys(screen, memberSuffix);
        click(named<QWidget>(screen, "btn_search"));
        ok &= save(screen, folder, "members");
        auto* grid = named<QTableView>(screen, "grid_member");
        // Scrolls to the middle row, for example row 500 of 1,000; processEvents lets the scroll
        // be painted before the grab.
        grid->scrollTo(grid->model()->index(grid->model()->rowCount() / 2, 0));
        QCoreApplication::processEvents();
        ok &= save(screen, folder, "members_scrolled");

        named<QLineEdit>(screen, "edit_findmember")->clear();
        pressKeys(screen, historyPhone);
        click(named<QWidget>(screen, "btn_search"));
        // The cell is in row 0, where the search for historyPhone is expected to leave that
        // member, and in the column the member panel's layout gives for history.
        const QModelIndex cell
            = grid->model()->index(0, named<TMemberPanel>(screen, "Panel_Member")->layout().historyColumn);
        bool popup = false;
        // The grab is set up before the click because the popup opens while the click is being
        // handled; popup stays false if no modal window appears.
        whenModal([&](QDialog* d) { popup = save(d, folder, "history"); });
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
        ok &= popup;

        click(named<QWidget>(screen, "btn_saveuse"));
        bool settings = false;
        whenModal([&](QDialog* d) {
            settings = save(d, folder, "settings");
            click(named<QWidget>(d, "tab_log"));
            settings &= save(d, folder, "settings_log");
        });
        // Both settings pictures are taken by the callback set up above, before this click
        // returns.
        click(named<QWidget>(screen, "btn_setting"));
        ok &= settings;
        ok &= save(screen, folder, "stamp_after_settings");
    }
    {
        Session s(service, QStringLiteral("33334444"));
        if (!s.ok())
            return false;
        TFm_CounterShop* screen = s.open();
        ok &= save(screen, folder, "point_open");
        auto* price = named<QLineEdit>(screen, "edit_price");
        price->setFocus();
        QTest::keyClicks(price, QStringLiteral("12345"));
        ok &= save(screen, folder, "point_typed");
        // Takes the point screen back to the icon for the last picture.
        s.close();
        ok &= save(s.icon(), folder, "icon_after_point");
    }
    return ok;
}

} // namespace latency
