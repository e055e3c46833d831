// The pictures of the waiting icon, the big screens, the buttons, the small
// windows and the marks and frames.
#include "Skin.h"

#include "SkinCache.h"

#include <QPainter>
#include <QPainterPath>

namespace skin {

using detail::blank;
using detail::cached;

namespace {

    // Two diagonals of `box`; the round caps reach half the pen width past each corner, so `box`
    // is kept inside the picture by at least that much.
    void drawCross(QPainter& p, const QRectF& box, const QColor& color, qreal width)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    }

    // The product's mark: a stamp ring with a "P" inside.
    void drawStampMark(QPainter& p, const QRectF& ring, const QColor& color)
    {
        // save/restore keeps the pen, brush, font and render hint set here from leaking into the
        // caller, which goes on drawing text with its own settings.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The ring's line grows with it, one twelfth of its width and at least 2 px: a 30 px ring
        // gets 2.5 px, a 39 px ring 3.25 px.
        p.setPen(QPen(color, qMax<qreal>(2.0, ring.width() / 12.0)));
        p.setBrush(Qt::NoBrush);
        // Pulled 1 px in so more of the stroke falls inside `ring`.
        p.drawEllipse(ring.adjusted(1, 1, -1, -1));
        // The letter is 58% of the ring's height: 30 px gives 17 px, 39 px gives 23 px.
        QFont f = entryFont(qRound(ring.height() * 0.58));
        p.setFont(f);
        p.drawText(ring, Qt::AlignCenter, QStringLiteral("P"));
        p.restore();
    }

} // namespace

QPixmap waitBar()
{
    return cached(QStringLiteral("waitBar"), [] {
        QPixmap pm = blank(QSize(85, 26), darkButton());
        QPainter p(&pm);
        // The close button (x 58..83) is black: the bar's last column joins it.
        p.fillRect(QRect(58, 0, 27, 26), Qt::black);
        p.setPen(Qt::white);
        p.setFont(entryFont(10));
        // Left part only: the close button covers x 58..84.
        drawTextLine(p, QRect(6, 0, 52, 26), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("PUNCHLY"));
        return pm;
    });
}

QPixmap waitLogo()
{
    return cached(QStringLiteral("waitLogo"), [] {
        QPixmap pm = blank(QSize(85, 59), logoRed());
        QPainter p(&pm);
        // x 27.5 with width 30 puts the ring's centre at 42.5, the middle of the 85 px tile.
        drawStampMark(p, QRectF(27.5, 5, 30, 30), Qt::white);
        p.setPen(Qt::white);
        p.setFont(entryFont(12));
        drawTextLine(p, QRect(0, 37, 85, 18), Qt::AlignCenter, QStringLiteral("펀칠리"));
        return pm;
    });
}

QPixmap waitClose(bool pressed)
{
    // One cache key per state; each drawing captures its own `pressed`.
    return cached(pressed ? QStringLiteral("waitClose1") : QStringLiteral("waitClose0"), [pressed] {
        QPixmap pm = blank(QSize(26, 26), pressed ? QColor(70, 70, 70) : QColor(0, 0, 0));
        QPainter p(&pm);
        // A 9 px box at 8.5 centres the cross at 13, the middle of the 26 px square.
        drawCross(p, QRectF(8.5, 8.5, 9, 9), Qt::white, 2.0);
        return pm;
    });
}

QPixmap titleBand()
{
    return cached(QStringLiteral("titleBand"), [] {
        QPixmap pm = blank(QSize(724, 67), titleDark());
        QPainter p(&pm);
        drawStampMark(p, QRectF(20, 14, 39, 39), coral());
        p.setPen(Qt::white);
        p.setFont(entryFont(22));
        drawTextLine(p, QRect(70, 0, 200, 67), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("PUNCHLY"));
        p.setPen(QColor(190, 190, 190));
        p.setFont(captionFont(14));
        drawTextLine(
            p, QRect(195, 0, 200, 67), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("펀칠리 적립"));
        // The close cross sits at 680,24 over the band.
        p.drawPixmap(680, 24, closeCross());
        return pm;
    });
}

QPixmap closeCross()
{
    return cached(QStringLiteral("closeCross"), [] {
        QPixmap pm = blank(QSize(22, 22));
        QPainter p(&pm);
        drawCross(p, QRectF(3, 3, 16, 16), Qt::white, 2.5);
        return pm;
    });
}

// Painted on every call, never cached. A `keypadLeft` outside 0..723 leaves the whole body white.
void paintBody(QPainter& p, QPoint topLeft, int keypadLeft)
{
    const QRect area(topLeft, QSize(724, 417));
    p.fillRect(area, Qt::white);
    if (keypadLeft >= 0 && keypadLeft < 724)
        p.fillRect(QRect(topLeft.x() + keypadLeft, topLeft.y(), 724 - keypadLeft, 417), bodyLight());
    p.setPen(border());
    p.setBrush(Qt::NoBrush);
    // 723 x 416 because a 1 px outline covers one pixel more than the rectangle's size, so it
    // lands on the body's last column and row.
    p.drawRect(QRect(topLeft, QSize(723, 416)));
}

// The keypad keys share pushKey's cache: a 75 x 85 key of the same label and state is drawn once.
QPixmap keypadKey(const QString& label, KeyState state) { return pushKey(QSize(75, 85), label, state); }

QPixmap pushKey(QSize size, const QString& label, KeyState state)
{
    // Size, state and label all go into the key, so each combination is its own picture.
    const QString key
        = QStringLiteral("key%1x%2|%3|%4").arg(size.width()).arg(size.height()).arg(int(state)).arg(label);
    return cached(key, [size, label, state] {
        const QColor fill = state == KeyState::Pressed ? keyPressed()
            : state == KeyState::Hover                 ? QColor(250, 250, 250)
                                                       : QColor(Qt::white);
        QPixmap pm = blank(size, fill);
        QPainter p(&pm);
        p.setPen(state == KeyState::Hover ? cancelGrey() : keyBorder());
        // width - 1 and height - 1 place the 1 px outline on the picture's last column and row.
        p.drawRect(0, 0, size.width() - 1, size.height() - 1);
        p.setPen(textDark());
        // Labels of more than one character ("CLEAR") get 15 px; single ones such as a digit or
        // "<" get 28 px.
        const bool word = label.size() > 1;
        p.setFont(entryFont(word ? 15 : 28));
        drawTextLine(p, QRect(QPoint(0, 0), size), Qt::AlignCenter, label);
        return pm;
    });
}

QPixmap sideButton(QSize size, const QString& text, bool down)
{
    const QString key
        = QStringLiteral("side%1x%2|%3|%4").arg(size.width()).arg(size.height()).arg(down).arg(text);
    return cached(key, [size, text, down] {
        QPixmap pm = blank(size, down ? coral() : darkButton());
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        p.setFont(captionFont(15, true));
        // drawText with word wrap because `text` may hold a line break, which drawTextLine hands
        // on anyway.
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, text);
        return pm;
    });
}

QPixmap choiceButton(QSize size, const QString& text, bool down)
{
    const QString key
        = QStringLiteral("choice%1x%2|%3|%4").arg(size.width()).arg(size.height()).arg(down).arg(text);
    return cached(key, [size, text, down] {
        QPixmap pm = blank(size, Qt::white);
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor color = down ? coral() : cancelGrey();
        p.setPen(QPen(color, 2));
        // A 2 px pen centred on a rectangle inset by 1 px covers pixels 0..1 on each side, so the
        // whole frame stays inside the picture.
        p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
        p.setPen(color);
        p.setFont(entryFont(20));
        drawTextLine(p, QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
        return pm;
    });
}

QPixmap dropFace(QSize size)
{
    return cached(QStringLiteral("drop%1x%2").arg(size.width()).arg(size.height()), [size] {
        QPixmap pm = blank(size, Qt::white);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(keyBorder());
        p.drawRect(0, 0, size.width() - 1, size.height() - 1);
        // The arrow sits 12 px from the right edge at half height: an 8 px wide, 5 px high
        // triangle pointing down. At height 30 it runs from (cx - 4, 13) and (cx + 4, 13) to (cx,
        // 18).
        const qreal cx = size.width() - 12.0;
        const qreal cy = size.height() / 2.0;
        QPainterPath arrow;
        arrow.moveTo(cx - 4, cy - 2);
        arrow.lineTo(cx + 4, cy - 2);
        arrow.lineTo(cx, cy + 3);
        arrow.closeSubpath();
        p.fillPath(arrow, cancelGrey());
        return pm;
    });
}

QPixmap gridBitmap(const QString& name)
{
    // Each entry gives a resource name, its width (the height is always 28), its label and whether
    // it is coral rather than dark grey.
    struct Bitmap {
        const char* name;
        int width;
        const char* text;
        bool red;
    };
    static const Bitmap bitmaps[] = {
        { "save_btn", 52, "적립/차감", true },
        { "use_btn", 33, "사용", false },
        { "stamp_edit_btn", 33, "수정", false },
        { "point_edit_btn", 50, "수정", false },
    };
    // Linear search over the four names; an unknown name returns a null picture without touching
    // the cache.
    for (const Bitmap& b : bitmaps) {
        if (name != QLatin1String(b.name))
            continue;
        // `b` is captured by value, so the drawing does not depend on the loop variable.
        return cached(QStringLiteral("grid|") + name, [b] {
            const QSize size(b.width, 28);
            QPixmap pm = blank(size, b.red ? coral() : darkButton());
            QPainter p(&pm);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(Qt::white);
            p.setFont(captionFont(11, true));
            drawTextLine(p, QRect(QPoint(0, 0), size), Qt::AlignCenter, QString::fromUtf8(b.text));
            return pm;
        });
    }
    return {};
}

QPixmap button(QSize size, const QString& text, ButtonKind kind, int pixelSize)
{
    const QString key = QStringLiteral("btn%1x%2|%3|%4|%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(kind))
                            .arg(pixelSize)
                            .arg(text);
    // Captures size, text, kind and pixelSize by value for the one deferred drawing.
    return cached(key, [=] {
        QPixmap pm = blank(size, buttonColor(kind));
        QPainter p(&pm);
        p.setPen(Qt::white);
        p.setFont(captionFont(pixelSize, true));
        drawTextLine(p, QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
        return pm;
    });
}

QPixmap smallTitleBand(int width, const QString& title)
{
    return cached(QStringLiteral("small%1|%2").arg(width).arg(title), [width, title] {
        // Width is held at least 1 so a zero or negative width still gives a valid picture.
        QPixmap pm = blank(QSize(qMax(1, width), kSmallTitleHeight), smallTitle());
        QPainter p(&pm);
        if (!title.isEmpty()) {
            p.setPen(Qt::white);
            p.setFont(captionFont(13, true));
            // The title runs from x 15 and stops 45 px before the right edge, clear of the cross:
            // width 400 gives x 15..355.
            drawTextLine(p, QRect(15, 0, qMax(0, width - 60), kSmallTitleHeight),
                Qt::AlignVCenter | Qt::AlignLeft, title);
        }
        // 32 = the 22 px cross plus the 10 px margin; (41 - 22) / 2 = 9 centres it vertically.
        p.drawPixmap(width - 32, (kSmallTitleHeight - 22) / 2, closeCross());
        return pm;
    });
}

// Radio and check marks share the frame: grey at rest, coral when on.
static QPixmap mark(bool round, bool on, int size)
{
    const QString key = QStringLiteral("mark%1|%2|%3").arg(round).arg(on).arg(size);
    return cached(key, [round, on, size] {
        QPixmap pm = blank(QSize(size, size));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2 px inset keeps the 2 px frame fully inside the picture.
        const QRectF box(2, 2, size - 4, size - 4);
        p.setPen(QPen(on ? coral() : cancelGrey(), 2));
        // A ticked box is filled coral; a radio mark stays white inside and gets a coral dot
        // instead.
        p.setBrush(on && !round ? coral() : QColor(Qt::white));
        if (round)
            p.drawEllipse(box);
        else
            p.drawRoundedRect(box, 3, 3);
        if (!on)
            return pm;
        if (round) {
            p.setPen(Qt::NoPen);
            p.setBrush(coral());
            // The dot is a quarter of `size` in from the frame on each side: at 32 px the inset is
            // 8, leaving a 12 px dot inside the 28 px frame.
            const qreal inset = size * 0.25;
            p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        } else {
            // The tick's line is a tenth of the size, at least 2 px: 3.2 px at size 32.
            p.setPen(
                QPen(Qt::white, qMax<qreal>(2.0, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            // Tick points scale with the size: at 32 they are about (8.6, 16.6), (14.1, 21.8) and
            // (23.7, 10.9).
            tick.moveTo(size * 0.27, size * 0.52);
            tick.lineTo(size * 0.44, size * 0.68);
            tick.lineTo(size * 0.74, size * 0.34);
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        }
        return pm;
    });
}

QPixmap radioMark(bool on, int size) { return mark(true, on, size); }

QPixmap checkMark(bool on, int size) { return mark(false, on, size); }

QPixmap entryFrame(QSize size, bool focused)
{
    const QString key = QStringLiteral("frame%1x%2|%3").arg(size.width()).arg(size.height()).arg(focused);
    return cached(key, [size, focused] {
        QPixmap pm = blank(size, Qt::white);
        QPainter p(&pm);
        p.setPen(QPen(focused ? coral() : keyBorder(), 2));
        // Same 2 px frame inset by 1 px as choiceButton, so the whole frame is inside the picture.
        p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
        return pm;
    });
}

QPixmap separator(int width)
{
    // One cached line per width, held at least 1 px wide.
    return cached(
        QStringLiteral("sep%1").arg(width), [width] { return blank(QSize(qMax(1, width), 1), keyBorder()); });
}

} // namespace skin
