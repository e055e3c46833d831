/*
 * Shows one member's stamp benefits for redemption in a fixed 340×300 window painted from a single
 * picture. setCustomerInfo stores the record and refills the phone label and the list through
 * FormShow, which showEvent also runs after centring the window on the primary screen. Cancel, the
 * title-bar cross and a system close each show a message, hide the window and send the tablet's
 * cancellation with the phone's digits. Confirm hides the window only when the redemption
 * succeeds. Both paths hold a tablet::Turn for their whole length.
 */
#include "BenefitWindow.h"

#include "base/ErrorManager.h"
#include "base/TextHelpers.h"
#include "logic/StampBenefit.h"
#include "tablet/TabletGate.h"
#include "tablet/TabletMessages.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/PictureButton.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>

namespace {

// The window's picture: dark title bar, a light band under it, white below.
QPixmap background()
{
    // The size matches setFixedSize. The light band (y 50–95) holds the phone label at y 56,
    // height 33.
    QPixmap pm(340, 300);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRect(0, 0, 340, 50), skin::smallTitle());
    p.fillRect(QRect(0, 50, 340, 45), QColor(0xF3, 0xF3, 0xF3));
    p.setPen(Qt::white);
    p.setFont(skin::captionFont(17, true));
    p.drawText(QRect(16, 0, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, stampbenefit::kWindowTitle);
    // The cross is only painted. btn_exit, a transparent click area over x 272–340 of the title
    // bar, receives its clicks.
    p.drawPixmap(302, 14, skin::closeCross());
    p.setPen(skin::border());
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

} // namespace

// These are plain pointers; each widget is owned by the window as its Qt parent.
struct TFm_BenefitUse::Ui {
    TNimboImgButtom* bg = nullptr;
    QLabel* lb_phone = nullptr;
    TNimboImgButtom* btn_exit = nullptr;
    QListWidget* stampuse_list = nullptr;
    TNimboImgButtom* btn_cancel = nullptr;
    TNimboImgButtom* btn_confirm = nullptr;
};

TFm_BenefitUse::TFm_BenefitUse(QWidget* parent)
    : TBenefitView(parent)
    , m_ui(std::make_unique<Ui>())
{
    Ui& ui = *m_ui;
    skin::applyWindowLook(this, true);
    setFixedSize(340, 300);
    const QPixmap picture = background();
    ui.bg = makeImageButton(this, picture, picture, 0, 0);
    ui.bg->setObjectName(QStringLiteral("bg"));
    // Dragging the background moves the window.
    m_drag.attach(ui.bg);
    ui.lb_phone = new QLabel(this);
    ui.lb_phone->setObjectName(QStringLiteral("lb_phone"));
    ui.lb_phone->setGeometry(19, 56, 305, 33);
    ui.lb_phone->setAlignment(Qt::AlignCenter);
    ui.lb_phone->setFont(skin::entryFont(24, true));
    ui.lb_phone->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(skin::textDark().name()));
    // A press on the phone passes through to the background, so a drag can start there as well.
    ui.lb_phone->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui.btn_exit = makeClickArea(this, QRect(272, 0, 68, 50));
    ui.btn_exit->setObjectName(QStringLiteral("btn_exit"));
    ui.btn_exit->setCursor(Qt::PointingHandCursor);
    ui.stampuse_list = new QListWidget(this);
    ui.stampuse_list->setObjectName(QStringLiteral("stampuse_list"));
    // The height stays 0 until FormShow places the list from the number of benefits.
    ui.stampuse_list->setGeometry(15, 105, 310, 0);
    ui.stampuse_list->setFrameShape(QFrame::NoFrame);
    ui.stampuse_list->setFont(skin::captionFont(16));
    ui.stampuse_list->setFocusPolicy(Qt::NoFocus);
    ui.stampuse_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui.stampuse_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A selected item looks the same as any other.
    ui.stampuse_list->setStyleSheet(
        QStringLiteral("QListWidget { background: white; color: %1; }"
                       "QListWidget::item:selected { background: white; color: black; }")
            .arg(skin::textDark().name()));
    const QSize size(133, 46);
    ui.btn_cancel
        = makeImageButton(this, skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel, 19),
            skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel, 19), 29, 238);
    ui.btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    ui.btn_confirm
        = makeImageButton(this, skin::button(size, QStringLiteral("확인"), skin::ButtonKind::Confirm, 19),
            skin::button(size, QStringLiteral("확인"), skin::ButtonKind::Confirm, 19), 178, 238);
    ui.btn_confirm->setObjectName(QStringLiteral("btn_confirm"));
    ui.btn_cancel->setCursor(Qt::PointingHandCursor);
    ui.btn_confirm->setCursor(Qt::PointingHandCursor);
    connect(ui.btn_exit, &TNimboImgButtom::clicked, this, &TFm_BenefitUse::btn_exitClick);
    connect(ui.btn_cancel, &TNimboImgButtom::clicked, this, &TFm_BenefitUse::btn_cancelClick);
    connect(ui.btn_confirm, &TNimboImgButtom::clicked, this, &TFm_BenefitUse::btn_confirmClick);
}

TFm_BenefitUse::~TFm_BenefitUse() = default;

void TFm_BenefitUse::showEvent(QShowEvent* event)
{
    TBenefitView::showEvent(event);
    // A show from the window system, such as a restore, neither re-centres nor refills the window.
    if (event->spontaneous())
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void TFm_BenefitUse::closeEvent(QCloseEvent* event)
{
    // A system close is a cancel; the window is kept for the next request.
    event->ignore();
    if (isVisible())
        btn_exitClick();
}

void TFm_BenefitUse::setCustomerInfo(const TCustomerInfo& info)
{
    cInfo = info;
    FormShow();
}

void TFm_BenefitUse::FormShow()
{
    m_ui->lb_phone->setText(FormatPhone(cInfo.phone));
    QListWidget* list = m_ui->stampuse_list;
    list->clear();
    // The top and height of the list come from the number of benefits.
    const stampbenefit::ListPlace place = stampbenefit::WindowListPlace(int(cInfo.benefit_list.size()));
    list->setGeometry(15, place.top, 310, place.height);
    for (const TBenefitList& benefit : std::as_const(cInfo.benefit_list)) {
        auto* item = new QListWidgetItem(stampbenefit::WindowLine(benefit.name), list);
        // Each row is 28 px high; a width of 0 leaves the width to the list.
        item->setSizeHint(QSize(0, 28));
    }
}

void TFm_BenefitUse::btn_exitClick() { btn_cancelClick(); }

void TFm_BenefitUse::btn_cancelClick()
{
    // A second benefit request waits until this one is answered.
    tablet::Turn turn;
    MsgBox(stampbenefit::kCancelled);
    hide();
    // The phone is sent as its digits only.
    WSS_Use_Cancel(DigitsOnly(cInfo.phone));
}

void TFm_BenefitUse::btn_confirmClick()
{
    // A second benefit request arriving while a box of the redemption is open
    // waits until it has ended: it would replace the record (and the list)
    // the redemption is reading.
    tablet::Turn turn;
    // On failure the window stays open with the same record.
    if (stampbenefit::UseStampBenefit(cInfo))
        hide();
}
