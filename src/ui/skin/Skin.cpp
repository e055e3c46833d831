#include "Skin.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

#include <cmath>
#include <functional>

namespace skin {

namespace {

    // Pictures are drawn on the GUI thread only, so the cache needs no lock.
    QHash<QString, QPixmap>& cache()
    {
        static QHash<QString, QPixmap> pictures;
        return pictures;
    }

    QPixmap cached(const QString& key, const std::function<QPixmap()>& draw)
    {
        install();
        auto it = cache().constFind(key);
        if (it != cache().constEnd())
            return *it;
        QPixmap p = draw();
        cache().insert(key, p);
        return p;
    }

    QPixmap blank(QSize size, const QColor& fill = Qt::transparent)
    {
        QPixmap p(size);
        p.fill(fill);
        return p;
    }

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
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, qMax<qreal>(2.0, ring.width() / 12.0)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(1, 1, -1, -1));
        QFont f = entryFont(qRound(ring.height() * 0.58));
        p.setFont(f);
        p.drawText(ring, Qt::AlignCenter, QStringLiteral("P"));
        p.restore();
    }

} // namespace

QString windowTitle() { return QStringLiteral("펀칠리 적립"); }

QColor titleDark() { return QColor(45, 45, 45); }
QColor smallTitle() { return QColor(51, 51, 51); }
QColor coral() { return QColor(255, 92, 92); }
QColor cancelGrey() { return QColor(155, 155, 155); }
QColor darkButton() { return QColor(68, 68, 68); }
QColor textDark() { return QColor(51, 51, 51); }
QColor bodyLight() { return QColor(242, 242, 242); }
QColor border() { return QColor(90, 90, 90); }
QColor keyBorder() { return QColor(204, 204, 204); }
QColor keyPressed() { return QColor(170, 170, 170); }
QColor logoRed() { return QColor(235, 64, 64); }
QColor gridLine() { return QColor(214, 214, 214); }
QColor customerPink() { return QColor(233, 29, 95); }

QString entryFamily() { return QStringLiteral("맑은 고딕"); }

QString captionFamily() { return QStringLiteral("돋움"); }

namespace {

    struct Families {
        QString entry;
        QString caption;
    };

    Families& families()
    {
        static Families f;
        return f;
    }

    // The family to ask for: the Korean name where the system has it
    // (Windows), else the first stand-in it has. Asking for an installed
    // family by its own name spares Qt the substitute chain, for which it
    // builds a fallback list (a fontconfig sort) for every size and script
    // the font is used in. With none of them installed the name stays and
    // its substitutes apply.
    QString installedFamily(const QStringList& known, const QString& name, const QStringList& standIns)
    {
        for (const QString& candidate : QStringList { name } + standIns) {
            if (known.contains(candidate, Qt::CaseInsensitive))
                return candidate;
        }
        return name;
    }

} // namespace

void install()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Windows knows both Korean names (and their English ones); elsewhere the
    // Nanum families stand in, both names by the same one first, so that a
    // start opens two font files (regular and bold) rather than four.
    const QStringList entryStandIns { QStringLiteral("Malgun Gothic"), QStringLiteral("NanumGothic"),
        QStringLiteral("NanumBarunGothic"), QStringLiteral("Noto Sans CJK KR") };
    const QStringList captionStandIns { QStringLiteral("Dotum"), QStringLiteral("NanumGothic"),
        QStringLiteral("NanumBarunGothic"), QStringLiteral("Noto Sans CJK KR") };
    QFont::insertSubstitutions(entryFamily(), entryStandIns);
    QFont::insertSubstitutions(captionFamily(), captionStandIns);
    const QStringList known = QFontDatabase::families();
    families().entry = installedFamily(known, entryFamily(), entryStandIns);
    families().caption = installedFamily(known, captionFamily(), captionStandIns);
    // Pictures are drawn at their first use (and kept): a start that shows
    // the login screen never draws the waiting icon's.
}

static QFont makeFont(const QString& family, int pixelSize, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont entryFont(int pixelSize, bool bold)
{
    install();
    return makeFont(families().entry, pixelSize, bold);
}

QFont captionFont(int pixelSize, bool bold)
{
    install();
    return makeFont(families().caption, pixelSize, bold);
}

void drawTextLine(QPainter& p, const QRect& box, int align, const QString& text)
{
    if (text.isEmpty() || p.pen().style() == Qt::NoPen)
        return;
    // Line breaks and tabs take QPainter's own path.
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c)) {
            p.drawText(box, align, text);
            return;
        }
    }
    // The placement QPainter::drawText gives one line of text, without its
    // first step: asking the font for its common-script metrics. For Korean
    // text that loads a second copy of the face at this size (the installed
    // Korean faces do not claim Latin), with a fontconfig match of its own.
    align = int(QStyle::visualAlignment(p.layoutDirection(), Qt::Alignment(align)));
    const QRectF r(box);
    QTextLayout layout(text, p.font());
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setTextDirection(p.layoutDirection());
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const qreal height = line.ascent() + line.descent();
    const qreal width = line.naturalTextWidth();
    qreal yoff = 0;
    if (align & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (align & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    qreal boundsX = 0;
    if (align & Qt::AlignRight)
        boundsX = r.width() - width;
    else if (align & Qt::AlignHCenter)
        boundsX = (r.width() - width) / 2;
    const bool clip = !r.contains(QRectF(r.x() + boundsX, r.y() + yoff, width, height));
    if (clip) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    const qreal advance = line.horizontalAdvance();
    qreal xoff = 0;
    if (align & Qt::AlignRight)
        xoff = r.width() - advance;
    else if (align & Qt::AlignHCenter)
        xoff = (r.width() - advance) / 2;
    line.draw(&p, QPointF(r.x() + xoff, r.y() + yoff));
    if (clip)
        p.restore();
}

QSize textSize(const QString& text, const QFont& font)
{
    // What QFontMetrics gives (advance and height), measured on the engines the
    // text itself uses (see drawTextLine).
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    layout.endLayout();
    return QSize(qRound(line.horizontalAdvance()), qRound(line.ascent()) + qRound(line.descent()));
}

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines < 1)
        return lines;
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (int(lines.size()) == maxLines - 1) {
            lines << fm.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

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
        drawStampMark(p, QRectF(27.5, 5, 30, 30), Qt::white);
        p.setPen(Qt::white);
        p.setFont(entryFont(12));
        drawTextLine(p, QRect(0, 37, 85, 18), Qt::AlignCenter, QStringLiteral("펀칠리"));
        return pm;
    });
}

QPixmap waitClose(bool pressed)
{
    return cached(pressed ? QStringLiteral("waitClose1") : QStringLiteral("waitClose0"), [pressed] {
        QPixmap pm = blank(QSize(26, 26), pressed ? QColor(70, 70, 70) : QColor(0, 0, 0));
        QPainter p(&pm);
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

void paintBody(QPainter& p, QPoint topLeft, int keypadLeft)
{
    const QRect area(topLeft, QSize(724, 417));
    p.fillRect(area, Qt::white);
    if (keypadLeft >= 0 && keypadLeft < 724)
        p.fillRect(QRect(topLeft.x() + keypadLeft, topLeft.y(), 724 - keypadLeft, 417), bodyLight());
    p.setPen(border());
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(topLeft, QSize(723, 416)));
}

QPixmap keypadKey(const QString& label, KeyState state) { return pushKey(QSize(75, 85), label, state); }

QPixmap pushKey(QSize size, const QString& label, KeyState state)
{
    const QString key
        = QStringLiteral("key%1x%2|%3|%4").arg(size.width()).arg(size.height()).arg(int(state)).arg(label);
    return cached(key, [size, label, state] {
        const QColor fill = state == KeyState::Pressed ? keyPressed()
            : state == KeyState::Hover                 ? QColor(250, 250, 250)
                                                       : QColor(Qt::white);
        QPixmap pm = blank(size, fill);
        QPainter p(&pm);
        p.setPen(state == KeyState::Hover ? cancelGrey() : keyBorder());
        p.drawRect(0, 0, size.width() - 1, size.height() - 1);
        p.setPen(textDark());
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
    for (const Bitmap& b : bitmaps) {
        if (name != QLatin1String(b.name))
            continue;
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

QColor buttonColor(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Confirm:
        return coral();
    case ButtonKind::Cancel:
        return cancelGrey();
    case ButtonKind::Dark:
        break;
    }
    return darkButton();
}

QPixmap button(QSize size, const QString& text, ButtonKind kind, int pixelSize)
{
    const QString key = QStringLiteral("btn%1x%2|%3|%4|%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(int(kind))
                            .arg(pixelSize)
                            .arg(text);
    return cached(key, [=] {
        QPixmap pm = blank(size, buttonColor(kind));
        QPainter p(&pm);
        p.setPen(Qt::white);
        p.setFont(captionFont(pixelSize, true));
        drawTextLine(p, QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
        return pm;
    });
}

QString buttonStyleSheet(ButtonKind kind, int pixelSize)
{
    install();
    return QStringLiteral("background-color: %1; color: white; font-family: \"%2\"; font-weight: bold; "
                          "font-size: %3px; border: none;")
        .arg(buttonColor(kind).name(), captionFamily())
        .arg(pixelSize);
}

QPixmap smallTitleBand(int width, const QString& title)
{
    return cached(QStringLiteral("small%1|%2").arg(width).arg(title), [width, title] {
        QPixmap pm = blank(QSize(qMax(1, width), kSmallTitleHeight), smallTitle());
        QPainter p(&pm);
        if (!title.isEmpty()) {
            p.setPen(Qt::white);
            p.setFont(captionFont(13, true));
            drawTextLine(p, QRect(15, 0, qMax(0, width - 60), kSmallTitleHeight),
                Qt::AlignVCenter | Qt::AlignLeft, title);
        }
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
        const QRectF box(2, 2, size - 4, size - 4);
        p.setPen(QPen(on ? coral() : cancelGrey(), 2));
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
            const qreal inset = size * 0.25;
            p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
        } else {
            p.setPen(
                QPen(Qt::white, qMax<qreal>(2.0, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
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
        p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
        return pm;
    });
}

QPixmap textPicture(const QString& text, const QFont& font, const QColor& color, QSize size)
{
    install();
    const QSize measured = textSize(text, font);
    const QSize natural(qMax(1, measured.width()), qMax(1, measured.height()));
    const QSize s = size.isEmpty() ? natural : size;
    QPixmap pm = blank(s);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.setFont(font);
    drawTextLine(p, QRect(QPoint(0, 0), s), Qt::AlignVCenter | Qt::AlignLeft, text);
    return pm;
}

QPixmap separator(int width)
{
    return cached(
        QStringLiteral("sep%1").arg(width), [width] { return blank(QSize(qMax(1, width), 1), keyBorder()); });
}

void applyWindowLook(QWidget* window, bool stayOnTop)
{
    if (!window)
        return;
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    window->setWindowTitle(windowTitle());
}

QPixmap dualPopupBack()
{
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
        QPixmap pm = blank(QSize(550, 147));
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(0, 0, 550, 147), 10, 10);
        p.setPen(QPen(border(), 1));
        p.drawLine(30, 74, 520, 74);
        p.setPen(textDark());
        p.setFont(entryFont(22, true));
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
        p.drawText(QRect(0, 0, 724, 72), Qt::AlignCenter,
            QStringLiteral(
                "고객님이 Enter를 누르지 않으면\n[적립처리] 버튼을 눌러 적립을 완료할 수 있습니다."));
        return pm;
    });
}

namespace {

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
        p.drawRoundedRect(QRectF(176, 90, 322, 112), 12, 12);
        p.setPen(QPen(keyBorder(), 2));
        p.drawRoundedRect(QRectF(16, 244, 641, 81), 10, 10);
        p.setPen(QColor(110, 110, 110));
        p.setFont(captionFont(14));
        drawTextLine(p, QRect(20, 216, 633, 24), Qt::AlignCenter,
            QStringLiteral("휴대폰 번호를 입력하고 Enter를 눌러주세요."));
        p.setFont(captionFont(12));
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
