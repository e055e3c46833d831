/*
 * Turns attribute and CSS text into the bounded values a notice keeps: alignments, colours as
 * QRgb, plain integers and a Style. applyCss walks a style's declarations in order, so a later
 * declaration of a property overwrites an earlier one. It ignores any property or value it does
 * not recognise and leaves the Style as it was. parseColor and leadingNumber are the shared
 * parsers that applyCss and the writer's attribute checks build on.
 */
#include "NoticeHtmlStyle.h"

#include "NoticeHtmlMarkup.h"

#include <QColor>

#include <algorithm>

namespace noticehtml {

// Returns nullptr for None, so a caller checks for None first.
const char* alignName(Align a)
{
    switch (a) {
    case Align::Left:
        return "left";
    case Align::Right:
        return "right";
    case Align::Center:
        return "center";
    case Align::Justify:
        return "justify";
    case Align::None:
        break;
    }
    return nullptr;
}

Align parseAlign(QStringView v, bool justify)
{
    v = v.trimmed();
    if (equalsAscii(v, "left"))
        return Align::Left;
    if (equalsAscii(v, "right"))
        return Align::Right;
    if (equalsAscii(v, "center") || equalsAscii(v, "middle"))
        return Align::Center;
    if (justify && equalsAscii(v, "justify"))
        return Align::Justify;
    return Align::None;
}

int leadingNumber(QStringView v, qsizetype* used)
{
    qsizetype i = 0;
    qint64 n = 0;
    while (i < v.size() && isAsciiDigit(v[i])) {
        // Saturating at 1000000 keeps the result within int. A sign or a leading '.' gives -1,
        // with *used set to 0.
        n = std::min<qint64>(n * 10 + (v[i].unicode() - u'0'), 1000000);
        ++i;
    }
    if (used)
        *used = i;
    return i == 0 ? -1 : int(n);
}

bool parseColor(QStringView v, QRgb& rgb)
{
    v = v.trimmed();
    if (v.isEmpty() || v.size() > 64)
        return false;
    QColor color;
    // The "rgb" prefix also covers rgba(). Only the first three parts are read, so an alpha part
    // is ignored. Each part must begin with a digit, and a percentage scales to 255: 50% gives
    // 127.
    if (v.startsWith(QLatin1String("rgb"), Qt::CaseInsensitive)) {
        const qsizetype open = v.indexOf(u'(');
        const qsizetype close = v.lastIndexOf(u')');
        if (open < 0 || close < open)
            return false;
        int parts[3];
        int count = 0;
        for (QStringView part : v.sliced(open + 1, close - open - 1).split(u',')) {
            part = part.trimmed();
            if (count == 3)
                break;
            qsizetype used = 0;
            int n = leadingNumber(part, &used);
            if (n < 0)
                return false;
            if (used < part.size() && part[used] == u'%')
                n = n * 255 / 100;
            parts[count++] = std::clamp(n, 0, 255);
        }
        if (count < 3)
            return false;
        color = QColor(parts[0], parts[1], parts[2]);
    } else {
        // Other forms may hold only letters, digits and '#', which limits QColor::fromString to
        // names and hex codes.
        for (QChar c : v)
            if (!isAsciiAlnum(c) && c != u'#')
                return false;
        color = QColor::fromString(v);
    }
    // A fully transparent result, such as the name transparent, is refused.
    if (!color.isValid() || color.alpha() == 0)
        return false;
    rgb = color.rgb();
    return true;
}

void applyCss(QStringView css, Style& style, Align* align)
{
    css = css.first(std::min(css.size(), kMaxValueLength));
    // Declarations split at ';' and then at their first ':'. A declaration without ':' is skipped,
    // and a trailing !important is stripped before the value is read.
    for (QStringView decl : css.split(u';')) {
        const qsizetype colon = decl.indexOf(u':');
        if (colon < 0)
            continue;
        const QStringView name = decl.first(colon).trimmed();
        QStringView value = decl.sliced(colon + 1).trimmed();
        if (value.endsWith(QLatin1String("!important"), Qt::CaseInsensitive))
            value = value.chopped(10).trimmed();
        QRgb rgb;
        if (equalsAscii(name, "color")) {
            if (parseColor(value, rgb)) {
                style.hasColor = true;
                style.color = rgb;
            }
        } else if (equalsAscii(name, "background-color") || equalsAscii(name, "background")) {
            if (parseColor(value, rgb)) {
                style.hasBackground = true;
                style.background = rgb;
            }
        } else if (equalsAscii(name, "font-weight")) {
            // Numeric weights round to the nearest hundred within 100 to 900: 650 gives 700, 640
            // gives 600 and 30 gives 100. A weight of 0 or no number leaves the weight unchanged.
            if (equalsAscii(value, "bold") || equalsAscii(value, "bolder"))
                style.weight = 700;
            else if (equalsAscii(value, "normal") || equalsAscii(value, "lighter"))
                style.weight = 400;
            else if (const int n = leadingNumber(value); n > 0)
                style.weight = qint16(std::clamp((n + 50) / 100 * 100, 100, 900));
        } else if (equalsAscii(name, "font-style")) {
            if (equalsAscii(value, "italic") || equalsAscii(value, "oblique"))
                style.italic = 1;
            else if (equalsAscii(value, "normal"))
                style.italic = 0;
        } else if (equalsAscii(name, "text-decoration") || equalsAscii(name, "text-decoration-line")) {
            // Any recognised word sets both lines, so "underline" alone also turns strike-through
            // off. A value with no known word changes nothing.
            bool under = false, through = false, known = false;
            for (QStringView word : value.split(u' ', Qt::SkipEmptyParts)) {
                if (equalsAscii(word, "underline"))
                    under = known = true;
                else if (equalsAscii(word, "line-through"))
                    through = known = true;
                else if (equalsAscii(word, "none"))
                    known = true;
            }
            if (known) {
                style.underline = under ? 1 : 0;
                style.strike = through ? 1 : 0;
            }
        } else if (equalsAscii(name, "font-size")) {
            bool keyword = false;
            for (int k = 0; k < int(std::size(kSizeKeywords)) && !keyword; ++k) {
                if (equalsAscii(value, kSizeKeywords[k])) {
                    style.sizeKind = Style::Keyword;
                    style.size = qint16(k);
                    keyword = true;
                }
            }
            if (keyword)
                continue;
            qsizetype used = 0;
            const int n = leadingNumber(value, &used);
            if (n <= 0)
                continue;
            QStringView unit = value.sliced(used);
            // A fraction rounds to the nearest whole size.
            int rounded = n;
            // Only the first fraction digit decides: "12.5px" gives 13 and "12.49px" gives 12.
            // Units other than px and pt, such as em or %, are ignored.
            if (unit.startsWith(u'.')) {
                qsizetype digits = 1;
                while (digits < unit.size() && isAsciiDigit(unit[digits]))
                    ++digits;
                if (digits > 1 && unit[1] >= u'5')
                    ++rounded;
                unit = unit.sliced(digits);
            }
            unit = unit.trimmed();
            if (equalsAscii(unit, "px")) {
                style.sizeKind = Style::Px;
                style.size = qint16(std::clamp(rounded, 8, 48));
            } else if (equalsAscii(unit, "pt")) {
                style.sizeKind = Style::Pt;
                style.size = qint16(std::clamp(rounded, 6, 36));
            }
        } else if (align && equalsAscii(name, "text-align")) {
            if (const Align a = parseAlign(value, true); a != Align::None)
                *align = a;
        }
    }
}

} // namespace noticehtml
