/*
 * Builds the popup hidden over the screen's body, with its background, info box, amount, unit and
 * number labels, the hint picture and two buttons, and forwards the buttons' clicks as signals.
 * present lays the parts out for one of the two ways and fills them; phone and setPhone work on
 * the number label alone.
 */
#include "WaitingPopup.h"

#include "logic/CounterChecks.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/Named.h"
#include "ui/widgets/PictureButton.h"

#include <QLabel>

namespace {

TNimboImgButtom* button(QWidget* parent, const QString& text, skin::ButtonKind kind, int x, const char* name)
{
    // One face serves as the normal, hover and pressed picture, so a press does not change the
    // button's look; every button starts at y 328.
    const QPixmap face = skin::button(QSize(152, 56), text, kind, 20);
    TNimboImgButtom* b = makeImageButton(parent, face, face, x, 328);
    b->setCursor(Qt::PointingHandCursor);
    return named(b, name);
}

} // namespace

TWaitingPopup::TWaitingPopup(QWidget* screen, int pointRight)
    : QWidget(screen)
    , m_pointRight(pointRight)
{
    setObjectName(QStringLiteral("Panel_DualPopup"));
    setGeometry(0, 67, 724, 417);
    QLabel* bg = named(new QLabel(this), "bg");
    bg->setPixmap(skin::dualPopupBack());
    bg->setGeometry(0, 0, 724, 417);
    bg_info = named(new QLabel(this), "bg_info");
    bg_info->setPixmap(skin::dualInfoBox());
    bg_info->setGeometry(81, 91, 550, 147);
    const auto red = [this](const char* name) {
        QLabel* l = named(new QLabel(this), name);
        l->setFont(skin::entryFont(31, true));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(skin::coral().name()));
        return l;
    };
    lb_dualpopup_point = red("lb_dualpopup_point");
    lb_dualpopup_point->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_point = red("lb_point");
    // This label is made red like the others, then given the dark text colour instead.
    lb_point->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(skin::textDark().name()));
    lb_dualpopup_phone = red("lb_dualpopup_phone");
    lb_dualpopup_phone->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    img_text = named(new QLabel(this), "img_text");
    img_text->setPixmap(skin::dualHint());
    img_text->setGeometry(0, 250, 724, 72);
    btn_dualpopup_cancel
        = button(this, QStringLiteral("적립 취소"), skin::ButtonKind::Cancel, 81, "btn_dualpopup_cancel");
    btn_dualpopup_confirm
        = button(this, QStringLiteral("적립 처리"), skin::ButtonKind::Confirm, 479, "btn_dualpopup_confirm");
    connect(btn_dualpopup_cancel, &TNimboImgButtom::clicked, this, &TWaitingPopup::cancelClicked);
    connect(btn_dualpopup_confirm, &TNimboImgButtom::clicked, this, &TWaitingPopup::confirmClicked);
    hide();
}

void TWaitingPopup::present(bool dual, const QString& amount, const QString& unit)
{
    show();
    raise();
    lb_dualpopup_point->setText(amount);
    lb_point->setText(unit);
    // The tablet way pushes the info box and its labels 24 px down: the box's y goes from 91 to
    // 115, and the labels' y from 112 to 136.
    const int shift = dual ? 0 : 24;
    img_text->setVisible(dual);
    btn_dualpopup_cancel->move(dual ? QPoint(81, 328) : QPoint(279, 312));
    btn_dualpopup_confirm->setVisible(dual);
    bg_info->move(81, 91 + shift);
    // The amount ends at pointRight and the unit starts 4 px after it: with pointRight 400, the
    // amount spans x 100 to 400 and the unit spans x 404 to 444.
    lb_dualpopup_point->setGeometry(m_pointRight - 300, 112 + shift, 300, 40);
    lb_point->setGeometry(m_pointRight + 4, 112 + shift, 40, 40);
    lb_dualpopup_phone->setGeometry(597 - 360, 179 + shift, 360, 40);
    lb_dualpopup_phone->setText(dual ? counter::kPhoneStart : QStringLiteral("-"));
}

QString TWaitingPopup::phone() const { return lb_dualpopup_phone->text(); }

void TWaitingPopup::setPhone(const QString& phone) { lb_dualpopup_phone->setText(phone); }
