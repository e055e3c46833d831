// The settings dialog: the save-log reply read into the grid's columns (JSON
// literals, no service), the options against setting.ini and the
// start-with-the-system entry, the log-out question, and the save-log page
// against the demo service.
#include "base/AppConfig.h"
#include "base/IniStore.h"
#include "base/LoginInfo.h"
#include "base/SystemInfo.h"
#include "logic/SaveLog.h"
#include "platform/Platform.h"
#include "service/ServiceTestEnv.h"
#include "service/Transport.h"
#include "support/WidgetInput.h"
#include "ui/SettingsDialog.h"
#include "ui/widgets/PictureButton.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Points the start-with-the-system entry into a folder of the test.
class AutostartHome {
public:
    // Saves the current XDG_CONFIG_HOME and points it at the test folder, so the autostart entry
    // lands under `dir`/autostart. The destructor puts the saved value back.
    explicit AutostartHome(const QString& dir)
        : m_old(qgetenv("XDG_CONFIG_HOME"))
        , m_path(dir + QStringLiteral("/autostart/PunchlyPos2.desktop"))
    {
        // The environment takes bytes, so the path is encoded in the local file-name encoding.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
    }
    ~AutostartHome() { qputenv("XDG_CONFIG_HOME", m_old); }
    bool exists() const { return QFile::exists(m_path); }
    QByteArray bytes() const
    {
        QFile f(m_path);
        // An entry that cannot be opened reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void remove() const { QFile::remove(m_path); }

private:
    QByteArray m_old;
    QString m_path;
};

// Display-role text of one cell, read through the grid's model.
QString cell(const QTableView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Horizontal header text of one column.
QString header(const QTableView* grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal).toString();
}

// Native separators, the form the start-with-the-system entry is compared against.
QString appPath() { return QDir::toNativeSeparators(QCoreApplication::applicationFilePath()); }

} // namespace

// ---- The reply read into the grid's rows --------------------------------------

TEST(SaveLogRead, RowsInTheColumnsOfTheGrid)
{
    // Two rows. The first has is_term false and point as the string "-5". The second has is_term
    // as the string "true" and point as the number 3.
    const savelog::Result r = savelog::read(QStringLiteral(
        R"({"result":true,"list":[)"
        R"({"save_time":"2024-11-30 09:41:05","login_id":"010-1111-2222","staff":"",)"
        R"("member_phone":"01012345678","content":"사용","memo":"","point":"-5","is_term":false},)"
        R"({"save_time":"2024-11-29 15:03:11","login_id":"010-5555-6666","staff":"박서준",)"
        R"("member_phone":"01098765678","content":"적립","memo":"포장","point":3,"is_term":"true"}]})"));
    // On failure the result's message is printed with the assertion.
    ASSERT_EQ(r.kind, savelog::Result::Kind::Listed) << r.message.toStdString();
    ASSERT_EQ(r.rows.size(), 2u);
    // Column order is time, login id, staff, phone, kind, memo, points. "01012345678" is shown as
    // "010-1234-5678", and a false is_term leaves the memo bare.
    const std::array<QString, 7> first
        = { QStringLiteral("2024-11-30 09:41:05"), QStringLiteral("010-1111-2222"), QString(),
              QStringLiteral("010-1234-5678"), QStringLiteral("사용"), QString(), QStringLiteral("-5") };
    EXPECT_EQ(r.rows[0].cells, first);
    // A term save shows "(예)" before its memo; a number reads as its text.
    EXPECT_EQ(r.rows[1].cells[5], QStringLiteral("(예)포장"));
    EXPECT_EQ(r.rows[1].cells[6], QStringLiteral("3"));
}

TEST(SaveLogRead, OutcomesOfOtherReplies)
{
    using Kind = savelog::Result::Kind;
    struct Case {
        const char* reply;
        Kind kind;
        size_t rows;
        const char* message; // contained in the result's message
    };
    // An empty expected message matches any result message, since every string contains the empty
    // string. Those rows check only the kind and the row count.
    const Case cases[] = {
        { "", Kind::NoReply, 0, "" },
        { R"({"result":true,"list":[]})", Kind::Listed, 0, "" },
        { R"({"result":false,"msg":"권한이 없습니다."})", Kind::Refused, 0, "권한이 없습니다." },
        { R"({"result":)", Kind::Unreadable, 0, "" },
        { R"([1,2])", Kind::Unreadable, 0, "" },
        { R"({"result":true})", Kind::Unreadable, 0, "list" },
        { R"({"result":true,"list":{}})", Kind::Unreadable, 0, "list" },
        { R"({"list":[]})", Kind::Unreadable, 0, "result" },
        // The second entry lacks "point": the first row stays, the second
        // keeps what was read before the gap.
        { R"({"result":true,"list":[{"save_time":"t1","login_id":"a","staff":"s","member_phone":"0101234",)"
          R"("content":"c","memo":"m","point":"1","is_term":false},{"save_time":"t2","login_id":"b",)"
          R"("staff":"","member_phone":"","content":"","memo":"","is_term":false}]})",
            Kind::Unreadable, 2, "point" },
    };
    for (const Case& c : cases) {
        const savelog::Result r = savelog::read(QString::fromUtf8(c.reply));
        EXPECT_EQ(r.kind, c.kind) << c.reply;
        EXPECT_EQ(r.rows.size(), c.rows) << c.reply;
        EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.message)))
            << c.reply << " -> " << r.message.toStdString();
        // Only the last row has two rows; its first row is complete and its second has everything
        // but the points.
        if (c.rows == 2) {
            EXPECT_EQ(r.rows[0].cells[6], QStringLiteral("1"));
            EXPECT_EQ(r.rows[1].cells[0], QStringLiteral("t2"));
            EXPECT_TRUE(r.rows[1].cells[6].isEmpty());
        }
    }
}

TEST(SaveLogRead, ModelKeepsOneEmptyRowAndNamesPointsInAPointShop)
{
    // A new model shows one empty row with seven columns, and the last column's name depends on
    // setPointShop.
    SaveLogModel model;
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), 7);
    EXPECT_FALSE(model.index(0, 0).data().isValid());
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("적립수"));
    model.setPointShop(true);
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("포인트"));
    EXPECT_EQ(savelog::headers(true).mid(0, 6),
        QStringList({ QStringLiteral("적립시간"), QStringLiteral("적립자"), QStringLiteral("적립자상세"),
            QStringLiteral("휴대폰번호"), QStringLiteral("구분"), QStringLiteral("상세") }));
    // Once real rows are set, the count is theirs and the extra empty row is gone.
    model.setRows({ savelog::Row {}, savelog::Row {} });
    EXPECT_EQ(model.rowCount(), 2);
}

// ---- Options -------------------------------------------------------------------

class SettingDialog : public ::testing::Test {
protected:
    // Each test starts with no recorded messages and with questions answered yes.
    void SetUp() override
    {
        presenter().clear();
        presenter().answer = true;
    }
    TempDataDir dir;
    // Declared after `dir` so it is built from the folder that already exists, and it restores the
    // environment before the folder goes away.
    AutostartHome autostart { dir.root() };
};

TEST_F(SettingDialog, OpensWithDefaultsAndTheStoredPhone)
{
    // The stored phone shows in the phone label.
    LoginInfo().LoginPhone = QStringLiteral("010-1111-2222");
    TFm_Setting dlg(nullptr);
    dlg.show();
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_autostart")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dlg, "cb_icontop")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_popupopen")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_dualmonitor")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_tablet")->isChecked());
    // Without the key the start reads automatic sign-in off, but the dialog ticks it.
    EXPECT_TRUE(child<QCheckBox>(&dlg, "cb_autologin")->isChecked());
    EXPECT_EQ(child<QLabel>(&dlg, "Label_phone")->text(), QStringLiteral("휴대폰번호 : 010-1111-2222"));
    EXPECT_EQ(child<QLabel>(&dlg, "lb_version")->text(), QStringLiteral("ver ") + GetProductVersion());
    EXPECT_EQ(child<QStackedWidget>(&dlg, "sPageControl1")->currentWidget(),
        child<QWidget>(&dlg, "sTabSheet_setting"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("펀칠리 적립"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    // Exactly these three lines in this order, so opening logs nothing else.
    EXPECT_EQ(dir.logMessages(),
        QStringList({ QStringLiteral("[TFm_Setting.FormCreate]"),
            QStringLiteral("[TFm_Setting.FormActivate]"), QStringLiteral("[TFm_Setting.GetSetting]") }));
    // Nothing is written by opening.
    EXPECT_FALSE(QFile::exists(settingIniPath()));
}

TEST_F(SettingDialog, TextsOfTheOptionsPageAreThirteenPixelsAndFit)
{
    TFm_Setting dlg(nullptr);
    dlg.show();
    // Both tab buttons plus every widget on the options page. Buttons, labels and group boxes give
    // their text for the trace.
    QList<QWidget*> texts { child<QPushButton>(&dlg, "tab_setting"), child<QPushButton>(&dlg, "tab_log") };
    texts += child<QWidget>(&dlg, "sTabSheet_setting")->findChildren<QWidget*>();
    for (QWidget* w : std::as_const(texts)) {
        w->ensurePolished();
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            text = g->title();
        SCOPED_TRACE(text.toStdString());
        // The version's 57 x 13 box is the size of an 11 px line.
        EXPECT_EQ(w->font().pixelSize(), w == child<QLabel>(&dlg, "lb_version") ? 11 : 13);
        // Only buttons and labels are checked for fit; a group box's title is checked for size
        // only.
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)) {
            EXPECT_LE(QFontMetrics(w->font()).horizontalAdvance(text), w->width());
        }
    }
}

TEST_F(SettingDialog, BothDisplayModesStoredOnShowAndSaveOnlyTheTablet)
{
    // Both display modes are stored as on. On showing, only the tablet stays ticked.
    dir.writeFile("setting.ini",
        "[PunchlyPos2]\r\nautostart=0\r\nicontop=0\r\npopupopen=1\r\nautologin=0\r\ndualmonitor=1\r\ntablet="
        "1\r\n");
    TFm_Setting dlg(nullptr);
    dlg.show();
    EXPECT_TRUE(child<QCheckBox>(&dlg, "cb_tablet")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_dualmonitor")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_icontop")->isChecked());
    EXPECT_TRUE(child<QCheckBox>(&dlg, "cb_popupopen")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_autologin")->isChecked());

    // Saving closes the dialog as accepted, shows one message and writes the tablet's choice back
    // with dualmonitor cleared.
    QTest::mouseClick(child<QPushButton>(&dlg, "btn_save"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.LogoutClose);
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("설정이 저장되었습니다.") });
    const IniStore ini(settingIniPath());
    EXPECT_EQ(ini.readString("PunchlyPos2", "dualmonitor", {}), QStringLiteral("0"));
    EXPECT_EQ(ini.readString("PunchlyPos2", "tablet", {}), QStringLiteral("1"));
    EXPECT_EQ(ini.readString("PunchlyPos2", "iconTop", {}), QStringLiteral("0"));
    // The login record takes the saved values: tablet and popup on, every other option off.
    const TLoginInfo& info = LoginInfo();
    EXPECT_TRUE(info.OP_Tablet && info.OP_PopupOpen);
    EXPECT_FALSE(info.OP_DualMonitor || info.OP_IconTop || info.AutoLogin || info.OP_AutoStart);
}

TEST_F(SettingDialog, DisplayModesExcludeEachOtherOnlyWhenTicked)
{
    TFm_Setting dlg(nullptr);
    dlg.show();
    QCheckBox* dualmonitor = child<QCheckBox>(&dlg, "cb_dualmonitor");
    QCheckBox* tablet = child<QCheckBox>(&dlg, "cb_tablet");
    // Ticking the tablet unticks the dual monitor, but unticking the tablet ticks nothing back.
    dualmonitor->click();
    EXPECT_TRUE(dualmonitor->isChecked());
    tablet->click();
    EXPECT_TRUE(tablet->isChecked());
    EXPECT_FALSE(dualmonitor->isChecked());
    tablet->click();
    EXPECT_FALSE(tablet->isChecked() || dualmonitor->isChecked());
}

TEST_F(SettingDialog, StartWithTheSystemEntryChangesOnlyWhenTheBoxDiffersFromTheLoadedState)
{
    // No "autostart" key: the box follows the entry.
    WriteRunValue(kRunValueName, QStringLiteral("/opt/other/PunchlyPos2"));
    {
        TFm_Setting dlg(nullptr);
        dlg.show();
        // The box follows the existing entry, and AutoStartChange is set because of it.
        EXPECT_TRUE(child<QCheckBox>(&dlg, "cb_autostart")->isChecked());
        EXPECT_TRUE(dlg.AutoStartChange);
        // On and off again before saving: the entry is left as it was.
        child<QCheckBox>(&dlg, "cb_autostart")->click();
        child<QCheckBox>(&dlg, "cb_autostart")->click();
        // Ticked off and on again, so the box equals its loaded state and saving leaves the
        // entry's bytes unchanged.
        const QByteArray before = autostart.bytes();
        dlg.btn_saveClick();
        EXPECT_EQ(autostart.bytes(), before);
    }
    // Unchanged box, entry removed outside the program: not recreated.
    autostart.remove();
    {
        TFm_Setting dlg(nullptr);
        dlg.show();
        // The first dialog's save stored the key, so the box is ticked although the entry is gone.
        // Saving with the box unchanged does not recreate it.
        EXPECT_TRUE(child<QCheckBox>(&dlg, "cb_autostart")->isChecked()); // the stored key now decides
        dlg.btn_saveClick();
        EXPECT_FALSE(autostart.exists());
    }
    // Switched off: the entry is kept, emptied; no log line for it.
    WriteRunValue(kRunValueName, QStringLiteral("/opt/other/PunchlyPos2"));
    {
        TFm_Setting dlg(nullptr);
        dlg.show();
        // Unticked before saving: the entry file stays but no longer starts the program, and the
        // record's option is off.
        child<QCheckBox>(&dlg, "cb_autostart")->click();
        dlg.btn_saveClick();
        EXPECT_TRUE(autostart.exists());
        EXPECT_FALSE(IsAutoRunSet(kRunValueName));
        EXPECT_FALSE(LoginInfo().OP_AutoStart);
    }
    // Switched on: the entry holds the program's path, logged.
    {
        TFm_Setting dlg(nullptr);
        dlg.show();
        // The previous save stored the key as off.
        EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_autostart")->isChecked());
        child<QCheckBox>(&dlg, "cb_autostart")->click();
        dlg.btn_saveClick();
        QString value;
        // After ticking and saving, the entry holds this program's path.
        ASSERT_TRUE(platform::readRunValue(kRunValueName, &value));
        EXPECT_EQ(value, appPath());
        EXPECT_TRUE(LoginInfo().OP_AutoStart);
    }
    // Only the switch-on writes a SetAutoRun line, carrying the path.
    EXPECT_EQ(dir.logMessages().filter(QStringLiteral("[SetAutoRun]")),
        QStringList { QStringLiteral("[SetAutoRun] ") + appPath() });
}

TEST_F(SettingDialog, UnusableSettingsFileIsLoggedAndTheDialogStillSavesAndCloses)
{
    // A folder where the file should be: it can be neither read nor written.
    ASSERT_TRUE(QDir().mkpath(settingIniPath()));
    LoginInfo().OP_Tablet = true;
    TFm_Setting dlg(nullptr);
    dlg.show();
    // Unticked, whereas the same box is ticked when no settings file exists at all.
    EXPECT_FALSE(child<QCheckBox>(&dlg, "cb_icontop")->isChecked()); // nothing was read
    dlg.btn_saveClick();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("설정이 저장되었습니다.") });
    EXPECT_TRUE(LoginInfo().OP_Tablet) << "the record is not updated when the file was not written";
    const QStringList log = dir.logMessages();
    // Exactly one read error and one write error are logged.
    EXPECT_EQ(log.filter(QStringLiteral("[TFm_Setting.GetSetting] err : ")).size(), 1)
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("[TFm_Setting.SaveSetting] err : ")).size(), 1);
}

TEST_F(SettingDialog, LogoutQuestionCancelledKeepsTheDialogConfirmedClosesItUnsaved)
{
    TFm_Setting dlg(nullptr);
    dlg.show();
    // The tablet is ticked but never saved.
    child<QCheckBox>(&dlg, "cb_tablet")->click();
    // A "no" answer keeps the dialog open and leaves LogoutClose false.
    presenter().answer = false;
    QTest::mouseClick(child<QPushButton>(&dlg, "btn_logout"), Qt::LeftButton);
    EXPECT_EQ(presenter().questions(), QStringList { QStringLiteral("펀칠리|로그아웃 하시겠습니까?") });
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.LogoutClose);

    // A "yes" answer closes without saving, so no file is written and the tablet option stays off
    // in the record. Each click logs one line.
    presenter().answer = true;
    QTest::mouseClick(child<QPushButton>(&dlg, "btn_logout"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.LogoutClose);
    EXPECT_FALSE(QFile::exists(settingIniPath()));
    EXPECT_FALSE(LoginInfo().OP_Tablet);
    EXPECT_EQ(dir.logMessages().filter(QStringLiteral("[TFm_Setting.btn_logoutClick]")).size(), 2);
}

TEST_F(SettingDialog, CloseCrossLeavesWithoutSavingAndExecReturns)
{
    TFm_Setting dlg(nullptr);
    // Runs once exec's event loop has started. It ticks a box and then clicks the close button, so
    // exec must return Rejected.
    QTimer::singleShot(0, &dlg, [&dlg] {
        child<QCheckBox>(&dlg, "cb_popupopen")->click();
        QTest::mouseClick(child<TNimboImgButtom>(&dlg, "btn_close"), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.exec(), int(QDialog::Rejected));
    EXPECT_FALSE(dlg.LogoutClose);
    // Neither a file nor a message results from closing.
    EXPECT_FALSE(QFile::exists(settingIniPath()));
    EXPECT_TRUE(presenter().messages().isEmpty());
}

TEST_F(SettingDialog, DraggedByTheTitleBandWhereTheSystemHasNoMoveLoop)
{
    TFm_Setting dlg(nullptr);
    dlg.show();
    const QPoint start = dlg.pos();
    // Positions are local to the band, which moves with the pointer.
    TNimboImgButtom* band = child<TNimboImgButtom>(&dlg, "Panel_title");
    // The grab point is fixed in screen coordinates. `local` maps it into the band at each call,
    // because the band moves with the dialog.
    const QPoint grab = band->mapToGlobal(QPoint(100, 20));
    auto local = [&](QPoint global) { return band->mapFromGlobal(global); };
    mouse(band, QEvent::MouseButtonPress, local(grab), Qt::LeftButton);
    // Moving with the button down moves the dialog by the same (30, 20).
    mouse(band, QEvent::MouseMove, local(grab + QPoint(30, 20)), Qt::LeftButton);
    EXPECT_EQ(dlg.pos(), start + QPoint(30, 20));
    // The release position also applies, leaving the dialog at (-40, 50) from its start.
    mouse(band, QEvent::MouseButtonRelease, local(grab + QPoint(-40, 50)), Qt::NoButton);
    EXPECT_EQ(dlg.pos(), start + QPoint(-40, 50));
    // Later moves without a press do not drag.
    mouse(band, QEvent::MouseMove, local(grab), Qt::NoButton);
    EXPECT_EQ(dlg.pos(), start + QPoint(-40, 50));
}

// ---- The save-log page against the demo service --------------------------------

class SettingLogPage : public ServiceTest {
protected:
    void SetUp() override
    {
        // The base set-up starts the demo service, and each test starts with no recorded messages.
        ServiceTest::SetUp();
        presenter().clear();
    }
    // Sets the shop, the demo token for that shop and whether it is a point shop, before the
    // dialog is built.
    void signInAs(const QString& shopId, bool pointShop)
    {
        LoginInfo().ShopId = shopId;
        LoginInfo().Token = svc().tokenFor(shopId);
        LoginInfo().PointShop = pointShop;
    }
    size_t logRequests() { return requestsTo(QStringLiteral("/shop_card/log")).size(); }
};

TEST_F(SettingLogPage, FetchedOnceNewestFirstWithThePhoneFormatted)
{
    signInAs(QStringLiteral("1001"), false);
    TFm_Setting dlg(nullptr);
    dlg.show();
    EXPECT_EQ(logRequests(), 0u) << "nothing is fetched before the page is shown";
    QTest::mouseClick(child<QPushButton>(&dlg, "tab_log"), Qt::LeftButton);
    ASSERT_TRUE(dlg.isDrawLog);
    // One request, whose body carries an empty member_id.
    const nlohmann::json sent = requestsTo(QStringLiteral("/shop_card/log"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("body", std::string()), R"({"member_id":""})");

    const QTableView* grid = child<QTableView>(&dlg, "grid_savelog");
    // Three rows, newest first. The second row's phone is formatted and its term memo is prefixed.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(header(grid, 6), QStringLiteral("적립수"));
    EXPECT_EQ(cell(grid, 0, 0), QStringLiteral("2024-11-30 09:41:05"));
    EXPECT_EQ(cell(grid, 0, 6), QStringLiteral("-5"));
    EXPECT_EQ(cell(grid, 1, 3), QStringLiteral("010-9876-5678"));
    EXPECT_EQ(cell(grid, 1, 5), QStringLiteral("(예)포장"));
    // Each column's width matches savelog::columnWidths.
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(c), savelog::columnWidths()[size_t(c)]) << c;

    // Back to the options and to the log again, and a click on its own tab.
    QTest::mouseClick(child<QPushButton>(&dlg, "tab_setting"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dlg, "tab_log"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dlg, "tab_log"), Qt::LeftButton);
    EXPECT_EQ(logRequests(), 1u);
    EXPECT_TRUE(presenter().messages().isEmpty());
    EXPECT_EQ(logStartingWith(QStringLiteral("[TFm_Setting.DrawLog]")).size(), 1);
}

TEST_F(SettingLogPage, EmptyLogShowsTheHeaderAndOneEmptyRowPointShopNamesPoints)
{
    // Shop 3003 has no saves, so the grid keeps its single empty row under the usual header.
    signInAs(QStringLiteral("3003"), false);
    {
        TFm_Setting dlg(nullptr);
        dlg.show();
        // Page 1 is the save log, the page tab_log opens.
        dlg.showPage(1);
        EXPECT_TRUE(dlg.isDrawLog);
        const QTableView* grid = child<QTableView>(&dlg, "grid_savelog");
        ASSERT_EQ(grid->model()->rowCount(), 1);
        for (int c = 0; c < 7; ++c)
            EXPECT_TRUE(cell(grid, 0, c).isEmpty());
        EXPECT_EQ(header(grid, 0), QStringLiteral("적립시간"));
    }
    // Shop 2002 is a point shop, so the last column reads 포인트 and its first row shows 350.
    signInAs(QStringLiteral("2002"), true);
    TFm_Setting dlg(nullptr);
    dlg.show();
    dlg.showPage(1);
    const QTableView* grid = child<QTableView>(&dlg, "grid_savelog");
    EXPECT_EQ(header(grid, 6), QStringLiteral("포인트"));
    EXPECT_EQ(cell(grid, 0, 6), QStringLiteral("350"));
}

TEST_F(SettingLogPage, FailuresNoReplyRetriesRefusalIsShownOnceMalformedIsLoggedOnly)
{
    signInAs(QStringLiteral("1001"), false);
    const QString path = QStringLiteral("/shop_card/log");
    {
        // No usable reply: the network message, and the next visit asks again.
        svc().fault(path, QStringLiteral("empty"));
        TFm_Setting dlg(nullptr);
        dlg.show();
        dlg.showPage(1);
        EXPECT_FALSE(dlg.isDrawLog);
        EXPECT_EQ(presenter().messages(), QStringList { kNetworkErrorMessage });
        dlg.showPage(0);
        dlg.showPage(1);
        EXPECT_TRUE(dlg.isDrawLog);
        EXPECT_EQ(child<QTableView>(&dlg, "grid_savelog")->model()->rowCount(), 3);
        // Two requests, one per visit.
        EXPECT_EQ(logRequests(), 2u);
    }
    presenter().clear();
    {
        // Refused by the service: its message, and no second request.
        svc().fault(path, QStringLiteral("status"), 1, 200,
            QStringLiteral(R"({"result":false,"msg":"조회 권한이 없습니다."})"));
        TFm_Setting dlg(nullptr);
        dlg.show();
        dlg.showPage(1);
        EXPECT_TRUE(dlg.isDrawLog);
        EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("조회 권한이 없습니다.") });
        dlg.showPage(0);
        dlg.showPage(1);
        EXPECT_EQ(logRequests(), 3u);
    }
    presenter().clear();
    {
        // Malformed: logged only, and tried again at the next visit.
        svc().fault(path, QStringLiteral("malformed"));
        TFm_Setting dlg(nullptr);
        dlg.show();
        dlg.showPage(1);
        EXPECT_FALSE(dlg.isDrawLog);
        EXPECT_TRUE(presenter().messages().isEmpty());
        EXPECT_EQ(logStartingWith(QStringLiteral("[TFm_Setting.DrawLog] err : ")).size(), 1);
        dlg.showPage(0);
        dlg.showPage(1);
        EXPECT_TRUE(dlg.isDrawLog);
        EXPECT_EQ(logRequests(), 5u);
    }
}
