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
constexpr QRect kTitle(2, 2, 604, skin::kSmallTitleHeight);
constexpr QRect kPages(4, 77, 601, 378);
constexpr int kTabTop = 45;
constexpr QSize kTab(100, 30);
constexpr int kRowHeight = 24;

QCheckBox* checkBox(QWidget* parent, const QString& text, int x, int y, int w)
{
    auto* b = new QCheckBox(text, parent);
    b->setFont(skin::captionFont(13));
    b->setGeometry(x, y, w, 17);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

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

QString tabStyle()
{
    return QStringLiteral("QPushButton { border: none; background: %1; color: %2; }"
                          "QPushButton:checked { background: white; color: %3; font-weight: bold;"
                          " border-bottom: 2px solid %4; }")
        .arg(skin::bodyLight().name(), skin::cancelGrey().name(), skin::textDark().name(),
            skin::coral().name());
}

} // namespace

TFm_Setting::TFm_Setting(QWidget* owner)
    : QDialog(nullptr)
    , m_owner(owner)
{
    // No Qt parent: a parented dialog would lose its own taskbar button.
    skin::applyWindowLook(this, true);
    setModal(true);
    buildControls();
    setFixedSize(kPanel.right() + 1 + kPanel.left(), kPanel.bottom() + 1 + kPanel.top());
    QScreen* screen = m_owner ? m_owner->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

TFm_Setting::~TFm_Setting() = default;

void TFm_Setting::buildControls()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(kPanel);
    panel->setStyleSheet(QStringLiteral("QFrame#Panel1 { border: 1px solid %1; background: white; }")
                             .arg(skin::border().name()));

    const QPixmap band = skin::smallTitleBand(kTitle.width(), QStringLiteral("설정"));
    Panel_title = makeImageButton(panel, band, band, kTitle.left(), kTitle.top());
    // The click area over the band's close cross.
    btn_close = makeClickArea(panel, QRect(kTitle.right() - 40, kTitle.top(), 41, kTitle.height()));
    btn_close->setCursor(Qt::PointingHandCursor);

    tab_setting = new QPushButton(QStringLiteral("환경설정"), panel);
    tab_log = new QPushButton(QStringLiteral("적립로그"), panel);
    int x = kPages.left();
    for (QPushButton* tab : { tab_setting, tab_log }) {
        tab->setGeometry(x, kTabTop, kTab.width(), kTab.height());
        tab->setCheckable(true);
        tab->setAutoExclusive(true);
        tab->setAutoDefault(false);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setFont(skin::captionFont(13));
        tab->setStyleSheet(tabStyle());
        x += kTab.width();
    }

    sPageControl1 = new QStackedWidget(panel);
    sPageControl1->setGeometry(kPages);
    sTabSheet_setting = new QWidget;
    sTabSheet_log = new QWidget;
    sPageControl1->addWidget(sTabSheet_setting);
    sPageControl1->addWidget(sTabSheet_log);

    // Page "환경설정".
    QWidget* page = sTabSheet_setting;
    RadioGroup1 = frame(page, QStringLiteral("일반 설정"), QRect(80, 9, 425, 192));
    cb_autostart = checkBox(page, QStringLiteral(" 윈도우 시작 시 자동실행"), 140, 34, 249);
    cb_icontop = checkBox(page, QStringLiteral(" 대기 아이콘 항상 위에 노출"), 140, 66, 249);
    cb_popupopen = checkBox(page, QStringLiteral(" 적립 화면 펼침으로 항상 노출"), 140, 99, 249);
    cb_dualmonitor = checkBox(page, QStringLiteral(" 듀얼 모니터 사용"), 140, 132, 249);
    cb_tablet = checkBox(page, QStringLiteral(" 태블릿 사용"), 140, 165, 249);
    RadioGroup2 = frame(page, QStringLiteral("로그인"), QRect(80, 211, 425, 103));
    Label_phone = new QLabel(page);
    Label_phone->setFont(skin::captionFont(13));
    Label_phone->setGeometry(140, 240, 190, 16);
    btn_logout
        = flatButton(page, QStringLiteral("로그아웃"), skin::ButtonKind::Dark, 13, QRect(405, 235, 70, 25));
    cb_autologin = checkBox(page, QStringLiteral(" 프로그램 실행 시 자동 로그인"), 140, 277, 217);
    btn_save
        = flatButton(page, QStringLiteral("저장"), skin::ButtonKind::Confirm, 13, QRect(246, 328, 101, 38));
    lb_version = new QLabel(page);
    // Its 57 x 13 box holds an 11 px line; every other text here is 13 px.
    lb_version->setFont(skin::captionFont(11));
    lb_version->setGeometry(531, 362, 57, 13);
    lb_version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_version->setStyleSheet(QStringLiteral("color: %1;").arg(skin::cancelGrey().name()));

    // Page "적립로그".
    savelogModel = new SaveLogModel(this);
    grid_savelog = new QTableView(sTabSheet_log);
    grid_savelog->setGeometry(4, 16, 587, 358);
    grid_savelog->setModel(savelogModel);
    grid_savelog->setFont(skin::captionFont(11));
    grid_savelog->setShowGrid(false);
    grid_savelog->setSelectionMode(QAbstractItemView::NoSelection);
    grid_savelog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_savelog->setFocusPolicy(Qt::NoFocus);
    grid_savelog->setWordWrap(false);
    grid_savelog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_savelog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_savelog->verticalHeader()->hide();
    grid_savelog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_savelog->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = grid_savelog->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setHighlightSections(false);
    header->setFixedHeight(kRowHeight);
    header->setFont(skin::captionFont(12, true));
    for (int c = 0; c < savelog::kColumns; ++c)
        header->resizeSection(c, savelog::columnWidths()[size_t(c)]);
    // Horizontal lines only.
    grid_savelog->setStyleSheet(QStringLiteral("QTableView { border: 1px solid %1; }"
                                               "QTableView::item { border-bottom: 1px solid %1; color: %2; }")
                                    .arg(skin::border().name(), skin::textDark().name()));

    connect(Panel_title, &TNimboImgButtom::mousePressed, this, &TFm_Setting::titleMouseDown);
    connect(Panel_title, &TNimboImgButtom::mouseMoved, this, &TFm_Setting::titleMouseMove);
    connect(Panel_title, &TNimboImgButtom::mouseReleased, this, &TFm_Setting::titleMouseUp);
    connect(btn_close, &TNimboImgButtom::clicked, this, &TFm_Setting::btn_closeClick);
    connect(tab_setting, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(tab_log, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(cb_dualmonitor, &QCheckBox::toggled, this, &TFm_Setting::cb_dualmonitorClick);
    connect(cb_tablet, &QCheckBox::toggled, this, &TFm_Setting::cb_tabletClick);
    connect(btn_save, &QPushButton::clicked, this, &TFm_Setting::btn_saveClick);
    connect(btn_logout, &QPushButton::clicked, this, &TFm_Setting::btn_logoutClick);
}

// ---- Creation and showing ---------------------------------------------------

void TFm_Setting::FormCreate()
{
    WriteLog(QStringLiteral("[TFm_Setting.FormCreate]"));
    TLoginInfo::UseLoginInfo();
    isDrawLog = false;
    LogoutClose = false;
    showPage(0);
    lb_version->setText(QStringLiteral("ver ") + GetProductVersion());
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
    GetSetting();
}

void TFm_Setting::showPage(int index)
{
    (index == 0 ? tab_setting : tab_log)->setChecked(true);
    const bool changed = sPageControl1->currentIndex() != index;
    sPageControl1->setCurrentIndex(index);
    if (index == 0)
        sTabSheet_settingShow();
    else if (changed) // a click on the tab of the page shown does not show it again
        sTabSheet_logShow();
}

void TFm_Setting::sTabSheet_settingShow()
{
    Label_phone->setText(QStringLiteral("휴대폰번호 : ") + LoginInfo().LoginPhone);
}

void TFm_Setting::sTabSheet_logShow()
{
    if (!isDrawLog)
        DrawLog();
}

// ---- Options ------------------------------------------------------------------

void TFm_Setting::GetSetting()
{
    WriteLog(QStringLiteral("[TFm_Setting.GetSetting]"));
    DialogSettings s;
    QString error;
    if (!ReadDialogSettings(&s, &error)) {
        WriteLog(QStringLiteral("[TFm_Setting.GetSetting] err : ") + error);
        return;
    }
    // In the order of the file; each box reacts as to a click, so stored
    // dual monitor and tablet both on leave only the tablet on.
    cb_autostart->setChecked(s.autoStart);
    cb_icontop->setChecked(s.iconTop);
    cb_popupopen->setChecked(s.popupOpen);
    cb_autologin->setChecked(s.autoLogin);
    cb_dualmonitor->setChecked(s.dualMonitor);
    cb_tablet->setChecked(s.tablet);
    AutoStartChange = cb_autostart->isChecked();
}

void TFm_Setting::SaveSetting()
{
    WriteLog(QStringLiteral("[TFm_Setting.SaveSetting]"));
    DialogSettings s;
    s.autoStart = cb_autostart->isChecked();
    s.iconTop = cb_icontop->isChecked();
    s.popupOpen = cb_popupopen->isChecked();
    s.autoLogin = cb_autologin->isChecked();
    s.dualMonitor = cb_dualmonitor->isChecked();
    s.tablet = cb_tablet->isChecked();
    QString error;
    if (!WriteDialogSettings(s, LoginInfo(), &error))
        WriteLog(QStringLiteral("[TFm_Setting.SaveSetting] err : ") + error);
}

void TFm_Setting::cb_dualmonitorClick()
{
    if (cb_dualmonitor->isChecked())
        cb_tablet->setChecked(false);
}

void TFm_Setting::cb_tabletClick()
{
    if (cb_tablet->isChecked())
        cb_dualmonitor->setChecked(false);
}

void TFm_Setting::btn_saveClick()
{
    WriteLog(QStringLiteral("[TFm_Setting.btn_saveClick]"));
    if (cb_autostart->isChecked() != AutoStartChange) {
        AutoStartChange = cb_autostart->isChecked();
        SetAutoRun(AutoStartChange);
    }
    SaveSetting();
    MsgBox(QStringLiteral("설정이 저장되었습니다."));
    accept();
}

void TFm_Setting::btn_closeClick() { reject(); }

void TFm_Setting::btn_logoutClick()
{
    WriteLog(QStringLiteral("[TFm_Setting.btn_logoutClick]"));
    if (!MsgQuestion(QStringLiteral("펀칠리"), QStringLiteral("로그아웃 하시겠습니까?"), this))
        return;
    LogoutClose = true;
    accept();
}

// ---- Save log -------------------------------------------------------------------

void TFm_Setting::DrawLog()
{
    WriteLog(QStringLiteral("[TFm_Setting.DrawLog]"));
    savelogModel->setPointShop(LoginInfo().PointShop);
    savelogModel->setRows({});
    // The request blocks: show the page with its header while it runs.
    if (sTabSheet_log->isVisible())
        sTabSheet_log->repaint();
    ShowLog(POST_Log(QString()));
}

void TFm_Setting::ShowLog(const QString& reply)
{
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
        savelogModel->setRows(std::move(r.rows));
        isDrawLog = true;
        return;
    case savelog::Result::Kind::Unreadable:
        savelogModel->setRows(std::move(r.rows));
        WriteLog(QStringLiteral("[TFm_Setting.DrawLog] err : ") + r.message);
        return;
    }
}

// ---- Dragging by the title band ------------------------------------------------

void TFm_Setting::titleMouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button == Qt::LeftButton)
        m_drag.press(Panel_title, pos);
}

void TFm_Setting::titleMouseMove(QPoint pos) { m_drag.follow(Panel_title, pos); }

void TFm_Setting::titleMouseUp(Qt::MouseButton button, QPoint pos)
{
    Q_UNUSED(button);
    m_drag.release(Panel_title, pos);
}
