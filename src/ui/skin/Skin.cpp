// Colours, fonts and text drawing; the pictures are drawn in SkinPictures.cpp
// and SkinCustomer.cpp.
#include "Skin.h"

#include "SkinCache.h"

#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace skin {

namespace detail {

    QPixmap cached(const QString& key, const std::function<QPixmap()>& draw)
    {
        // Pictures are drawn on the GUI thread only, so the cache needs no lock.
        static QHash<QString, QPixmap> pictures;
        install();
        auto it = pictures.constFind(key);
        if (it != pictures.constEnd())
            return *it;
        QPixmap p = draw();
        pictures.insert(key, p);
        return p;
    }

    QPixmap blank(QSize size, const QColor& fill)
    {
        QPixmap p(size);
        p.fill(fill);
        return p;
    }

} // namespace detail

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

QPixmap textPicture(const QString& text, const QFont& font, const QColor& color, QSize size)
{
    install();
    const QSize measured = textSize(text, font);
    const QSize natural(qMax(1, measured.width()), qMax(1, measured.height()));
    const QSize s = size.isEmpty() ? natural : size;
    QPixmap pm = detail::blank(s);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.setFont(font);
    drawTextLine(p, QRect(QPoint(0, 0), s), Qt::AlignVCenter | Qt::AlignLeft, text);
    return pm;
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

QString buttonStyleSheet(ButtonKind kind, int pixelSize)
{
    install();
    return QStringLiteral("background-color: %1; color: white; font-family: \"%2\"; font-weight: bold; "
                          "font-size: %3px; border: none;")
        .arg(buttonColor(kind).name(), captionFamily())
        .arg(pixelSize);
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

} // namespace skin
