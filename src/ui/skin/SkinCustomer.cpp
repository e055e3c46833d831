// The pictures of the counter screen's waiting popup and of the customer
// display.
#include "Skin.h"

#include "SkinCache.h"

#include <QPainter>

#include <cmath>

namespace skin {

using detail::blank;
using detail::cached;

QPixmap dualPopupBack()
{
    // Drawn only at the first call and kept under "dualBack"; every later call returns the stored
    // picture without painting again.
    return cached(QStringLiteral("dualBack"), [] {
        // Opaque: nothing of the counter screen may show through the hint.
        QPixmap pm = blank(QSize(724, 417), QColor(40, 40, 40));
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        p.setFont(entryFont(22, true));
        drawTextLine(
            p, QRect(0, 28, 724, 40), Qt::AlignCenter, QStringLiteral("적립이 완료될 때까지 기다려주세요."));
        return pm;
    });
}

QPixmap dualInfoBox()
{
    return cached(QStringLiteral("dualInfo"), [] {
        // Transparent ground, so the corners outside the rounded white box stay see-through over
        // the dark popup.
        QPixmap pm = blank(QSize(550, 147));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0, 0, 550, 147), 10, 10);
        p.setPen(QPen(border(), 1));
        // The divider at y 74 splits the 147 px box into two rows, 0..73 and 74..146, and each
        // caption below is centred vertically in its own row.
        p.drawLine(30, 74, 520, 74);
        p.setPen(textDark());
        p.setFont(entryFont(22, true));
        // Only the left 200 px from x 34 carry captions; the right part of each row is left white.
        drawTextLine(p, QRect(34, 0, 200, 74), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("적립예정"));
        drawTextLine(
            p, QRect(34, 74, 200, 73), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("휴대폰번호"));
        return pm;
    });
}

QPixmap dualHint()
{
    return cached(QStringLiteral("dualHint"), [] {
        QPixmap pm = blank(QSize(724, 72));
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(QColor(220, 220, 220));
        p.setFont(captionFont(15));
        // Plain drawText because the hint holds a line break, which drawTextLine would hand to
        // QPainter::drawText anyway.
        p.drawText(QRect(0, 0, 724, 72), Qt::AlignCenter,
            QStringLiteral(
                "고객님이 Enter를 누르지 않으면\n[적립처리] 버튼을 눌러 적립을 완료할 수 있습니다."));
        return pm;
    });
}

namespace {

    // Transparent picture holding one white rounded card with a 1 px border; the 0.5 offset puts
    // the pen on pixel centres so the border stays sharp, and width - 1 / height - 1 keep the
    // right and bottom edges inside the picture.
    QPixmap customerCard(QSize size)
    {
        QPixmap pm = blank(size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(border(), 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 18, 18);
        return pm;
    }

    // Ten points alternate between `outer` and 0.45 × `outer`, starting straight up (π/2) and
    // stepping 36°; y subtracts the sine because screen y grows downwards. With outer 56 the first
    // point is 56 px above the centre and the second lies 25.2 px out at 126°.
    void drawStar(QPainter& p, QPointF centre, qreal outer, const QColor& color)
    {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? outer * 0.45 : outer;
            const qreal a = M_PI / 2 + i * M_PI / 5;
            star << QPointF(centre.x() + r * std::cos(a), centre.y() - r * std::sin(a));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(star);
    }

} // namespace

QPixmap customerBeforeSave()
{
    return cached(QStringLiteral("custBefore"), [] {
        QPixmap pm = customerCard(QSize(673, 484));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(textDark());
        p.setFont(entryFont(30, true));
        drawTextLine(p, QRect(0, 24, 673, 50), Qt::AlignCenter, QStringLiteral("적립예정"));
        // Frames of the number (lb_before) and of the phone box.
        p.setPen(QPen(customerPink(), 2));
        p.setBrush(Qt::NoBrush);
        // Centred on the 673 px card: (673 - 322) / 2 = 175.5, so the frame spans about x
        // 176..498.
        p.drawRoundedRect(QRectF(176, 90, 322, 112), 12, 12);
        p.setPen(QPen(keyBorder(), 2));
        p.drawRoundedRect(QRectF(16, 244, 641, 81), 10, 10);
        p.setPen(QColor(110, 110, 110));
        p.setFont(captionFont(14));
        drawTextLine(p, QRect(20, 216, 633, 24), Qt::AlignCenter,
            QStringLiteral("휴대폰 번호를 입력하고 Enter를 눌러주세요."));
        p.setFont(captionFont(12));
        // drawText with word wrap because the consent notice is longer than one line; drawTextLine
        // places a single line only.
        p.drawText(QRect(30, 340, 613, 120), Qt::AlignCenter | Qt::TextWordWrap,
            QStringLiteral("번호를 입력하시면 서비스 이용약관, 개인정보 수집 및 이용, "
                           "개인정보 제3자(매장) 제공에 동의하는 것으로 간주됩니다."));
        return pm;
    });
}

QPixmap customerLoading()
{
    return cached(QStringLiteral("custLoading"), [] {
        QPixmap pm = customerCard(QSize(680, 405));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred across the 680 px card; with radius 56 the star spans y 64..176, clear of the
        // heading box starting at 200.
        drawStar(p, QPointF(340, 120), 56, QColor(255, 150, 190));
        p.setPen(textDark());
        p.setFont(entryFont(40, true));
        drawTextLine(p, QRect(0, 200, 680, 60), Qt::AlignCenter, QStringLiteral("적립중입니다"));
        p.setPen(QColor(110, 110, 110));
        p.setFont(entryFont(24, false));
        drawTextLine(p, QRect(0, 270, 680, 40), Qt::AlignCenter, QStringLiteral("잠시만 기다려주세요."));
        return pm;
    });
}

QPixmap customerAfterSave()
{
    return cached(QStringLiteral("custAfter"), [] {
        QPixmap pm = customerCard(QSize(680, 405));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(customerPink(), 2));
        p.setBrush(Qt::NoBrush);
        // Centred on the 680 px card: (680 - 302) / 2 = 189.
        p.drawRoundedRect(QRectF(189, 16, 302, 106), 12, 12);
        p.setPen(textDark());
        p.setFont(entryFont(36, true));
        drawTextLine(p, QRect(0, 140, 680, 60), Qt::AlignCenter, QStringLiteral("적립완료 되었습니다."));
        // The balance box: its caption at the left, lb_current at the right.
        p.setPen(QPen(keyBorder(), 2));
        p.drawRoundedRect(QRectF(20, 296, 640, 100), 12, 12);
        p.setPen(textDark());
        p.setFont(entryFont(28, true));
        drawTextLine(
            p, QRect(50, 296, 200, 100), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("현재보유"));
        return pm;
    });
}

} // namespace skin
