#include "WaitingIcon.h"

#include "base/AppConfig.h"
#include "base/ErrorManager.h"
#include "base/IniStore.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/PictureButton.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {
const QString kSection = QStringLiteral("TFm_Wait");
const QString kTop = QStringLiteral("Top");
const QString kLeft = QStringLiteral("Left");
} // namespace

struct TFm_Wait::Ui {
    TNimboImgButtom* Image1 = nullptr; // the bar: drag handle
    TNimboImgButtom* btn_exit = nullptr; // close button over the bar's right end
    TNimboImgButtom* img_bg = nullptr; // the logo: the click target
};

TFm_Wait::TFm_Wait(QWidget* parent)
    : TWaitView(parent)
    , m_ui(std::make_unique<Ui>())
{
    Ui& ui = *m_ui;
    skin::applyWindowLook(this, true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    ui.Image1 = new TNimboImgButtom(this);
    ui.Image1->setObjectName(QStringLiteral("Image1"));
    ui.Image1->setNormalImage(skin::waitBar());
    ui.Image1->move(0, 0);

    ui.img_bg = new TNimboImgButtom(this);
    ui.img_bg->setObjectName(QStringLiteral("img_bg"));
    ui.img_bg->setNormalImage(skin::waitLogo());
    ui.img_bg->move(0, 26);
    ui.img_bg->setCursor(Qt::PointingHandCursor);

    ui.btn_exit = new TNimboImgButtom(this);
    ui.btn_exit->setObjectName(QStringLiteral("btn_exit"));
    ui.btn_exit->setNormalImage(skin::waitClose(false));
    // The over image is the normal one, so releasing the button shows it again.
    ui.btn_exit->setOverImage(skin::waitClose(false));
    ui.btn_exit->setDownImage(skin::waitClose(true));
    ui.btn_exit->move(58, 0);
    ui.btn_exit->setCursor(Qt::PointingHandCursor);

    connect(ui.Image1, &TNimboImgButtom::mousePressed, this, &TFm_Wait::Image1MouseDown);
    connect(ui.Image1, &TNimboImgButtom::mouseMoved, this, &TFm_Wait::Image1MouseMove);
    connect(ui.Image1, &TNimboImgButtom::mouseReleased, this, &TFm_Wait::Image1MouseUp);
    connect(ui.img_bg, &TNimboImgButtom::clicked, this, &TFm_Wait::img_bgClick);
    connect(ui.img_bg, &TNimboImgButtom::doubleClicked, this, &TFm_Wait::img_bgClick);
    connect(ui.btn_exit, &TNimboImgButtom::clicked, this, &TFm_Wait::btn_exitClick);
    connect(ui.btn_exit, &TNimboImgButtom::doubleClicked, this, &TFm_Wait::btn_exitClick);
    connect(ui.btn_exit, &TNimboImgButtom::mousePressed, this,
        [this](Qt::MouseButton b) { btn_exitMouseDown(b); });
    connect(ui.btn_exit, &TNimboImgButtom::mouseReleased, this,
        [this](Qt::MouseButton b) { btn_exitMouseUp(b); });

    m_saveAfterMove = new QTimer(this);
    m_saveAfterMove->setSingleShot(true);
    m_saveAfterMove->setInterval(250);
    connect(m_saveAfterMove, &QTimer::timeout, this, [this] {
        m_systemMove = false;
        savePosition();
    });

    FormCreate();
}

TFm_Wait::~TFm_Wait() = default;

void TFm_Wait::FormCreate()
{
    WriteLog(QStringLiteral("[TFm_Wait.FormCreate]"));
    setFixedSize(85, 85);
    // First place: the centre of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
}

void TFm_Wait::FormActivate()
{
    WriteLog(QStringLiteral("[TFm_Wait.FormActivate]"));
    restorePosition();
}

void TFm_Wait::restorePosition()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect workArea = screen->availableGeometry();
    // Each access reads the file anew, so a change on disk is seen.
    const IniStore ini(configIniPath());
    int top = ini.loaded() ? ini.readInteger(kSection, kTop, 0) : 0;
    int left = ini.loaded() ? ini.readInteger(kSection, kLeft, 0) : 0;
    // A left edge off the primary screen (another monitor, a removed one)
    // drops the whole saved place; so does a saved top edge above or below
    // the work area, or the icon could come up where no one can reach it.
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    const bool topOff = top != 0 && (top < workArea.y() || top > workBottom - height());
    if (left < 0 || left > workRight - width() || topOff) {
        top = 0;
        left = 0;
    }
    // 0 means "not saved" for each coordinate on its own.
    QPoint p = pos();
    if (top != 0)
        p.setY(top);
    if (left != 0)
        p.setX(left);
    if (p != pos())
        move(p);
}

void TFm_Wait::savePosition()
{
    IniStore ini(configIniPath());
    ini.writeInteger(kSection, kTop, y());
    ini.writeInteger(kSection, kLeft, x());
    ini.save(); // a failed write is not reported
}

void TFm_Wait::btn_exitClick()
{
    WriteLog(QStringLiteral("[TFm_Wait.btn_exitClick]"));
    if (!MsgQuestion(QStringLiteral("펀칠리"), QStringLiteral("프로그램을 종료하시겠습니까?"), this))
        return;
    hide();
    Q_EMIT OnFormClose();
}

void TFm_Wait::img_bgClick()
{
    WriteLog(QStringLiteral("[TFm_Wait.img_bgClick]"));
    hide();
    Q_EMIT OnWaitClick();
}

void TFm_Wait::Image1MouseDown(Qt::MouseButton button, QPoint pos)
{
    Q_UNUSED(button);
    if (m_drag.press(m_ui->Image1, pos)) {
        // Windows returns when the move is over; elsewhere the moves follow.
        m_systemMove = true;
        savePosition();
    }
}

void TFm_Wait::Image1MouseMove(QPoint pos) { m_drag.follow(m_ui->Image1, pos); }

void TFm_Wait::Image1MouseUp(Qt::MouseButton button, QPoint pos)
{
    Q_UNUSED(button);
    if (m_drag.release(m_ui->Image1, pos))
        savePosition();
}

void TFm_Wait::btn_exitMouseDown(Qt::MouseButton button)
{
    Q_UNUSED(button);
    m_ui->btn_exit->setDown(true);
}

void TFm_Wait::btn_exitMouseUp(Qt::MouseButton button)
{
    Q_UNUSED(button);
    m_ui->btn_exit->setDown(false);
}

void TFm_Wait::showEvent(QShowEvent* event)
{
    // The saved place applies from the first frame, whether or not the
    // window manager activates the icon.
    restorePosition();
    TWaitView::showEvent(event);
}

void TFm_Wait::hideEvent(QHideEvent* event)
{
    // A drag ends at the latest when the icon goes away: its place is saved
    // now, and later moves (the restore at the next showing) are not a drag.
    if (m_saveAfterMove->isActive()) {
        m_saveAfterMove->stop();
        savePosition();
    }
    m_systemMove = false;
    TWaitView::hideEvent(event);
}

void TFm_Wait::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    TWaitView::changeEvent(event);
}

void TFm_Wait::closeEvent(QCloseEvent* event)
{
    // The keyboard close command asks the same question as the close button.
    WriteLog(QStringLiteral("[TFm_Wait.FormClose]"));
    event->ignore();
    btn_exitClick();
}

void TFm_Wait::moveEvent(QMoveEvent* event)
{
    if (m_systemMove)
        m_saveAfterMove->start();
    TWaitView::moveEvent(event);
}
