/*
 * Builds a fixed-size, modal settings window by hand: a white bordered panel with a draggable
 * title band, two checkable tab buttons and a stacked widget holding a settings page and a
 * save-log page. The constructor builds the controls, then FormCreate shows page 0, and each
 * non-spontaneous show reloads the check boxes from stored settings through FormActivate. The tabs
 * switch pages through showPage, which fetches the save log on a visit to its page until a fetch
 * is listed or refused. Saving, closing and logging out end the dialog through accept or reject,
 * and LogoutClose tells the caller which one happened.
 */
#include "SettingsDialog.h"

#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/SystemInfo.h"
#include "logic/SaveLog.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/PictureButton.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableView>

namespace {

// The bordered panel that holds everything, and the pages inside it.
constexpr QRect kPanel(10, 10, 609, 458);
// The title band, pages and tabs are placed in the panel's own coordinates, not the dialog's.
constexpr QRect kTitle(2, 2, 604, skin::kSmallTitleHeight);
constexpr QRect kPages(4, 77, 601, 378);
constexpr int kTabTop = 45;
constexpr QSize kTab(100, 30);
constexpr int kRowHeight = 24;

// Every check box gets the same 13 px caption font and a fixed 17 px height; only the position and
// width vary.
QCheckBox* checkBox(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* b = new QCheckBox(text, parent);
    b->setFont(skin::captionFont(13));
    b->setGeometry(x, y, w, 17);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The 7 px top margin drops the border below the title, which is placed in that margin 10 px from
// the left edge.
QGroupBox* frame(QWidget* parent, const QString& title, const QRect& geometry)
{
    auto* g = new QGroupBox(title, parent);
    g->setFont(skin::captionFont(13, true));
    g->setGeometry(geometry);
    g->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid %1; margin-top: 7px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 3px; }")
            .arg(skin::border().name()));
    return g;
}

// Used for the save and log-out buttons: flat, styled by kind, and never given keyboard focus.
QPushButton* flatButton(
    QWidget* parent, const QString& text, skin::ButtonKind kind, int pixelSize, const QRect& r)
{
    auto* b = new QPushButton(text, parent);
    b->setGeometry(r);
    b->setFlat(true);
    // The Enter key neither saves nor logs out.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(skin::buttonStyleSheet(kind, pixelSize));
    return b;
}

// The checked tab turns white with bold dark text and a coral underline; an unchecked tab keeps
// the light body colour and grey text.
QString tabStyle()
{
    return QStringLiteral("QPushButton { border: none; background: %1; color: %2; }"
                          "QPushButton:checked { background: white; color: %3; font-weight: bold;"
                          " border-bottom: 2px solid %4; }")
        .arg(skin::bodyLight().name(), skin::cancelGrey().name(), skin::textDark().name(),
            skin::coral().name());
}

} // namespace

// Raw pointers only: each widget ends up in the dialog's widget tree and the model is parented to
// the dialog, so Qt deletes them together with it.
struct TFm_Setting::Ui {
    TNimboImgButtom* Panel_title = nullptr; // title band, drags the window
    TNimboImgButtom* btn_close = nullptr;
    QPushButton* tab_setting = nullptr;
    QPushButton* tab_log = nullptr;
    QStackedWidget* sPageControl1 = nullptr;
    QWidget* sTabSheet_setting = nullptr;
    QWidget* sTabSheet_log = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QCheckBox* cb_autostart = nullptr;
    QCheckBox* cb_icontop = nullptr;
    QCheckBox* cb_popupopen = nullptr;
    QCheckBox* cb_dualmonitor = nullptr;
    QCheckBox* cb_tablet = nullptr;
    QGroupBox* RadioGroup2 = nullptr;
    QLabel* Label_phone = nullptr;
    QPushButton* btn_logout = nullptr;
    QCheckBox* cb_autologin = nullptr;
    QPushButton* btn_save = nullptr;
    QLabel* lb_version = nullptr;
    QTableView* grid_savelog = nullptr;
    SaveLogModel* savelogModel = nullptr;
};

TFm_Setting::TFm_Setting(QWidget* owner)
    : QDialog(nullptr)
    , m_ui(std::make_unique<Ui>())
    , m_owner(owner)
{
    // No Qt parent: a parented dialog would lose its own taskbar button.
    skin::applyWindowLook(this, true);
    setModal(true);
    buildControls();
    // The fixed size keeps a 10 px margin on every side of the panel: the width is 618 + 1 + 10 =
    // 629 and the height is 467 + 1 + 10 = 478.
    setFixedSize(kPanel.right() + 1 + kPanel.left(), kPanel.bottom() + 1 + kPanel.top());
    // Centres the dialog on the owner's screen, or else on the primary one; with neither, the
    // window stays where Qt puts it.
    QScreen* screen = m_owner ? m_owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    // Runs after buildControls because it fills the version and phone labels built there.
    FormCreate();
}

TFm_Setting::~TFm_Setting() = default;

void TFm_Setting::buildControls()
{
    Ui& ui = *m_ui;
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(kPanel);
    panel->setStyleSheet(QStringLiteral("QFrame#Panel1 { border: 1px solid %1; background: white; }")
                             .arg(skin::border().name()));

    // The same band image serves as the normal and the pressed picture, so pressing it to drag
    // changes nothing on screen.
    const QPixmap band = skin::smallTitleBand(kTitle.width(), QStringLiteral("설정"));
    ui.Panel_title = makeImageButton(panel, band, band, kTitle.left(), kTitle.top());
    ui.Panel_title->setObjectName(QStringLiteral("Panel_title"));
    // The click area over the band's close cross.
    ui.btn_close = makeClickArea(panel, QRect(kTitle.right() - 40, kTitle.top(), 41, kTitle.height()));
    ui.btn_close->setObjectName(QStringLiteral("btn_close"));
    ui.btn_close->setCursor(Qt::PointingHandCursor);

    ui.tab_setting = new QPushButton(QStringLiteral("환경설정"), panel);
    ui.tab_setting->setObjectName(QStringLiteral("tab_setting"));
    ui.tab_log = new QPushButton(QStringLiteral("적립로그"), panel);
    ui.tab_log->setObjectName(QStringLiteral("tab_log"));
    // The tabs sit side by side from the pages' left edge: tab_setting covers x 4 to 103 and
    // tab_log covers 104 to 203.
    int x = kPages.left();
    for (QPushButton* tab : { ui.tab_setting, ui.tab_log }) {
        tab->setGeometry(x, kTabTop, kTab.width(), kTab.height());
        tab->setCheckable(true);
        // Both tabs have the panel as parent, so checking one unchecks the other; FormCreate's
        // showPage(0) checks the first one.
        tab->setAutoExclusive(true);
        tab->setAutoDefault(false);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFont(skin::captionFont(13));
        tab->setStyleSheet(tabStyle());
        x += kTab.width();
    }

    ui.sPageControl1 = new QStackedWidget(panel);
    ui.sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    ui.sPageControl1->setGeometry(kPages);
    // The pages are created without a parent, and addWidget reparents them; the order of the two
    // addWidget calls fixes the indices that showPage uses: 0 for settings, 1 for the log.
    ui.sTabSheet_setting = new QWidget;
    ui.sTabSheet_setting->setObjectName(QStringLiteral("sTabSheet_setting"));
    ui.sTabSheet_log = new QWidget;
    ui.sTabSheet_log->setObjectName(QStringLiteral("sTabSheet_log"));
    ui.sPageControl1->addWidget(ui.sTabSheet_setting);
    ui.sPageControl1->addWidget(ui.sTabSheet_log);

    // Page "환경설정".
    QWidget* page = ui.sTabSheet_setting;
    // The group boxes are only frames: the check boxes below are children of the page, laid over
    // the frame's area at x 140, about 33 px apart.
    ui.RadioGroup1 = frame(page, QStringLiteral("일반 설정"), QRect(80, 9, 425, 192));
    ui.RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    ui.cb_autostart = checkBox(page, QStringLiteral(" 윈도우 시작 시 자동실행"), 140, 34, 249);
    ui.cb_autostart->setObjectName(QStringLiteral("cb_autostart"));
    ui.cb_icontop = checkBox(page, QStringLiteral(" 대기 아이콘 항상 위에 노출"), 140, 66, 249);
    ui.cb_icontop->setObjectName(QStringLiteral("cb_icontop"));
    ui.cb_popupopen = checkBox(page, QStringLiteral(" 적립 화면 펼침으로 항상 노출"), 140, 99, 249);
    ui.cb_popupopen->setObjectName(QStringLiteral("cb_popupopen"));
    ui.cb_dualmonitor = checkBox(page, QStringLiteral(" 듀얼 모니터 사용"), 140, 132, 249);
    ui.cb_dualmonitor->setObjectName(QStringLiteral("cb_dualmonitor"));
    ui.cb_tablet = checkBox(page, QStringLiteral(" 태블릿 사용"), 140, 165, 249);
    ui.cb_tablet->setObjectName(QStringLiteral("cb_tablet"));
    ui.RadioGroup2 = frame(page, QStringLiteral("로그인"), QRect(80, 211, 425, 103));
    ui.RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    ui.Label_phone = new QLabel(page);
    ui.Label_phone->setObjectName(QStringLiteral("Label_phone"));
    ui.Label_phone->setFont(skin::captionFont(13));
    ui.Label_phone->setGeometry(140, 240, 190, 16);
    ui.btn_logout
        = flatButton(page, QStringLiteral("로그아웃"), skin::ButtonKind::Dark, 13, QRect(405, 235, 70, 25));
    ui.btn_logout->setObjectName(QStringLiteral("btn_logout"));
    ui.cb_autologin = checkBox(page, QStringLiteral(" 프로그램 실행 시 자동 로그인"), 140, 277, 217);
    ui.cb_autologin->setObjectName(QStringLiteral("cb_autologin"));
    ui.btn_save
        = flatButton(page, QStringLiteral("저장"), skin::ButtonKind::Confirm, 13, QRect(246, 328, 101, 38));
    ui.btn_save->setObjectName(QStringLiteral("btn_save"));
    ui.lb_version = new QLabel(page);
    ui.lb_version->setObjectName(QStringLiteral("lb_version"));
    // Its 57 x 13 box holds an 11 px line; every other text here is 13 px.
    ui.lb_version->setFont(skin::captionFont(11));
    ui.lb_version->setGeometry(531, 362, 57, 13);
    ui.lb_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.lb_version->setStyleSheet(QStringLiteral("color: %1;").arg(skin::cancelGrey().name()));

    // Page "적립로그".
    ui.savelogModel = new SaveLogModel(this);
    ui.savelogModel->setObjectName(QStringLiteral("savelogModel"));
    ui.grid_savelog = new QTableView(ui.sTabSheet_log);
    ui.grid_savelog->setObjectName(QStringLiteral("grid_savelog"));
    ui.grid_savelog->setGeometry(4, 16, 587, 358);
    ui.grid_savelog->setModel(ui.savelogModel);
    ui.grid_savelog->setFont(skin::captionFont(11));
    ui.grid_savelog->setShowGrid(false);
    // The grid is read-only: it allows no selection, no editing and no focus.
    ui.grid_savelog->setSelectionMode(QAbstractItemView::NoSelection);
    ui.grid_savelog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.grid_savelog->setFocusPolicy(Qt::NoFocus);
    ui.grid_savelog->setWordWrap(false);
    ui.grid_savelog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui.grid_savelog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ui.grid_savelog->verticalHeader()->hide();
    ui.grid_savelog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui.grid_savelog->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = ui.grid_savelog->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setFixedHeight(kRowHeight);
    header->setFont(skin::captionFont(12, true));
    // The starting column widths come from savelog::columnWidths(), indexed by column, so it must
    // hold at least kColumns entries; the user can still drag each column to another width.
    for (int c = 0; c < savelog::kColumns; ++c)
        header->resizeSection(c, savelog::columnWidths()[size_t(c)]);
    // Horizontal lines only.
    ui.grid_savelog->setStyleSheet(
        QStringLiteral("QTableView { border: 1px solid %1; }"
                       "QTableView::item { border-bottom: 1px solid %1; color: %2; }")
            .arg(skin::border().name(), skin::textDark().name()));

    // The title band's press, move and release drive the window drag.
    connect(ui.Panel_title, &TNimboImgButtom::mousePressed, this, &TFm_Setting::titleMouseDown);
    connect(ui.Panel_title, &TNimboImgButtom::mouseMoved, this, &TFm_Setting::titleMouseMove);
    connect(ui.Panel_title, &TNimboImgButtom::mouseReleased, this, &TFm_Setting::titleMouseUp);
    connect(ui.btn_close, &TNimboImgButtom::clicked, this, &TFm_Setting::btn_closeClick);
    // Tab clicks go through showPage, the same path FormCreate takes, so page switching and its
    // side effects stay in one place.
    connect(ui.tab_setting, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(ui.tab_log, &QPushButton::clicked, this, [this] { showPage(1); });
    // toggled also fires for setChecked called from code, so the loading in GetSetting runs these
    // handlers too.
    connect(ui.cb_dualmonitor, &QCheckBox::toggled, this, &TFm_Setting::cb_dualmonitorClick);
    connect(ui.cb_tablet, &QCheckBox::toggled, this, &TFm_Setting::cb_tabletClick);
    connect(ui.btn_save, &QPushButton::clicked, this, &TFm_Setting::btn_saveClick);
    connect(ui.btn_logout, &QPushButton::clicked, this, &TFm_Setting::btn_logoutClick);
}

// ---- Creation and showing ---------------------------------------------------

void TFm_Setting::FormCreate()
{
    WriteLog(QStringLiteral("[TFm_Setting.FormCreate]"));
    TLoginInfo::UseLoginInfo();
    // Both flags start false for each new dialog: the log is fetched on the first visit to its
    // page, and a plain close does not count as a log-out.
    isDrawLog = false;
    LogoutClose = false;
    // Checks the settings tab and fills the phone label; the stack is already at index 0, and the
    // page 0 path never fetches the log.
    showPage(0);
    m_ui->lb_version->setText(QStringLiteral("ver ") + GetProductVersion());
}

void TFm_Setting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (!event->spontaneous())
        FormActivate();
}

void TFm_Setting::FormActivate()
{
    WriteLog(QStringLiteral("[TFm_Setting.FormActivate]"));
    // Each new showing reloads the boxes, so unsaved ticks from an earlier exec() are replaced by
    // the stored values.
    GetSetting();
}

// Checks the matching tab first, which matters when the call comes from code rather than from a
// click. For page 0 the phone label is refreshed every time; for page 1 the log is drawn only on a
// switch from the other page. Example: with the log page shown, a click on its tab leaves changed
// false, and nothing more happens.
void TFm_Setting::showPage(int index)
{
    (index == 0 ? m_ui->tab_setting : m_ui->tab_log)->setChecked(true);
    // Compared before setCurrentIndex, which would make the two values equal.
    const bool changed = m_ui->sPageControl1->currentIndex() != index;
    m_ui->sPageControl1->setCurrentIndex(index);
    if (index == 0)
        sTabSheet_settingShow();
    else if (changed) // a click on the tab of the page shown does not show it again
        sTabSheet_logShow();
}

void TFm_Setting::sTabSheet_settingShow()
{
    // Reads the phone from the current login record on each call, so the label follows any change
    // made after the dialog was built.
    m_ui->Label_phone->setText(QStringLiteral("휴대폰번호 : ") + LoginInfo().LoginPhone);
}

void TFm_Setting::sTabSheet_logShow()
{
    // Once isDrawLog is set, the grid keeps its rows and the log is not fetched again for this
    // dialog.
    if (!isDrawLog)
        DrawLog();
}

// ---- Options ------------------------------------------------------------------

void TFm_Setting::GetSetting()
{
    WriteLog(QStringLiteral("[TFm_Setting.GetSetting]"));
    DialogSettings s;
    QString error;
    // On a failed read the error is only logged: the boxes keep what they show, and
    // AutoStartChange is left as it was.
    if (!ReadDialogSettings(&s, &error)) {
        WriteLog(QStringLiteral("[TFm_Setting.GetSetting] err : ") + error);
        return;
    }
    // In the order of the file; each box reacts as to a click, so stored
    // dual monitor and tablet both on leave only the tablet on.
    m_ui->cb_autostart->setChecked(s.autoStart);
    m_ui->cb_icontop->setChecked(s.iconTop);
    m_ui->cb_popupopen->setChecked(s.popupOpen);
    m_ui->cb_autologin->setChecked(s.autoLogin);
    m_ui->cb_dualmonitor->setChecked(s.dualMonitor);
    m_ui->cb_tablet->setChecked(s.tablet);
    // Read back from the box after loading, so the baseline for btn_saveClick matches what the
    // user sees.
    AutoStartChange = m_ui->cb_autostart->isChecked();
}

void TFm_Setting::SaveSetting()
{
    WriteLog(QStringLiteral("[TFm_Setting.SaveSetting]"));
    DialogSettings s;
    s.autoStart = m_ui->cb_autostart->isChecked();
    s.iconTop = m_ui->cb_icontop->isChecked();
    s.popupOpen = m_ui->cb_popupopen->isChecked();
    s.autoLogin = m_ui->cb_autologin->isChecked();
    s.dualMonitor = m_ui->cb_dualmonitor->isChecked();
    s.tablet = m_ui->cb_tablet->isChecked();
    QString error;
    // The login record goes along with the boxes; a write failure is only logged and is not
    // reported to the caller.
    if (!WriteDialogSettings(s, LoginInfo(), &error))
        WriteLog(QStringLiteral("[TFm_Setting.SaveSetting] err : ") + error);
}

void TFm_Setting::cb_dualmonitorClick()
{
    // Ticking dual monitor clears tablet, and unticking it leaves tablet alone, so both can be off
    // but never both on. The handler of the cleared box then sees it unchecked and does nothing,
    // so the two handlers never loop.
    if (m_ui->cb_dualmonitor->isChecked())
        m_ui->cb_tablet->setChecked(false);
}

void TFm_Setting::cb_tabletClick()
{
    if (m_ui->cb_tablet->isChecked())
        m_ui->cb_dualmonitor->setChecked(false);
}

void TFm_Setting::btn_saveClick()
{
    WriteLog(QStringLiteral("[TFm_Setting.btn_saveClick]"));
    // The system start entry changes only when the box differs from the loaded state. Example:
    // loaded off and ticked on, AutoStartChange becomes true and SetAutoRun(true) runs once.
    if (m_ui->cb_autostart->isChecked() != AutoStartChange) {
        AutoStartChange = m_ui->cb_autostart->isChecked();
        SetAutoRun(AutoStartChange);
    }
    // Saved after the auto-run change; then the confirmation is shown and the dialog is accepted
    // with LogoutClose still false.
    SaveSetting();
    MsgBox(QStringLiteral("설정이 저장되었습니다."));
    accept();
}

void TFm_Setting::btn_closeClick() { reject(); }

void TFm_Setting::btn_logoutClick()
{
    WriteLog(QStringLiteral("[TFm_Setting.btn_logoutClick]"));
    // Declining keeps the dialog open and changes nothing.
    if (!MsgQuestion(QStringLiteral("펀칠리"), QStringLiteral("로그아웃 하시겠습니까?"), this))
        return;
    // Set before accept so that the caller can read it once exec() returns.
    LogoutClose = true;
    accept();
}

// ---- Save log -------------------------------------------------------------------

void TFm_Setting::DrawLog()
{
    WriteLog(QStringLiteral("[TFm_Setting.DrawLog]"));
    // The shop is set and the old rows are cleared before the request, so a failed fetch leaves an
    // empty grid under the header.
    m_ui->savelogModel->setPointShop(LoginInfo().PointShop);
    m_ui->savelogModel->setRows({});
    // The request blocks: show the page with its header while it runs.
    if (m_ui->sTabSheet_log->isVisible())
        m_ui->sTabSheet_log->repaint();
    ShowLog(POST_Log(QString()));
}

void TFm_Setting::ShowLog(const QString& reply)
{
    // Four outcomes: no reply and an unreadable reply leave isDrawLog false, so the next visit
    // tries again; a refusal or a listing sets it and ends fetching for this dialog.
    savelog::Result r = savelog::read(reply);
    switch (r.kind) {
    case savelog::Result::Kind::NoReply:
        // Not marked as drawn: the next visit to the page tries again.
        MsgBox(kNetworkErrorMessage);
        return;
    case savelog::Result::Kind::Refused:
        isDrawLog = true;
        MsgBox(r.message);
        return;
    case savelog::Result::Kind::Listed:
        m_ui->savelogModel->setRows(std::move(r.rows));
        isDrawLog = true;
        return;
    case savelog::Result::Kind::Unreadable:
        // An unreadable reply still shows whatever rows the result carries, logs the reason and
        // shows no message box.
        m_ui->savelogModel->setRows(std::move(r.rows));
        WriteLog(QStringLiteral("[TFm_Setting.DrawLog] err : ") + r.message);
        return;
    }
}

// ---- Dragging by the title band ------------------------------------------------

void TFm_Setting::titleMouseDown(Qt::MouseButton button, QPoint pos)
{
    // Only a left press starts a drag; moves and releases are always forwarded and left to m_drag.
    if (button == Qt::LeftButton)
        m_drag.press(m_ui->Panel_title, pos);
}

void TFm_Setting::titleMouseMove(QPoint pos) { m_drag.follow(m_ui->Panel_title, pos); }

void TFm_Setting::titleMouseUp(Qt::MouseButton button, QPoint pos)
{
    Q_UNUSED(button);
    m_drag.release(m_ui->Panel_title, pos);
}
