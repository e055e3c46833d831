#pragma once
// What the attributes and CSS of a notice mean to noticehtml::reduce, within
// the bounds a notice keeps: alignment, the text style of a run, colours,
// numbers.
#include <QRgb>
#include <QStringView>

namespace noticehtml {

enum class Align : quint8 { None, Left, Right, Center, Justify };

// The attribute value of an alignment other than None.
const char* alignName(Align a);
// left, right, center (or middle) and, when allowed, justify.
Align parseAlign(QStringView v, bool justify);
// A non-negative integer at the start of `v` (digits only, saturating), or -1.
int leadingNumber(QStringView v, qsizetype* used = nullptr);

// The text style in force: -1 / 0 / unset mean "as the block has it".
struct Style {
    enum Size : quint8 { NoSize, Level, Px, Pt, Keyword };
    qint16 weight = 0;
    qint8 italic = -1;
    qint8 underline = -1;
    qint8 strike = -1;
    bool link = false;
    bool hasColor = false;
    bool hasBackground = false;
    quint8 sizeKind = NoSize;
    qint16 size = 0; // level 1-7, px, pt or the keyword's index
    QRgb color = 0;
    QRgb background = 0;
    bool operator==(const Style&) const = default;
};

inline constexpr const char* kSizeKeywords[]
    = { "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large" };

// #rgb, #rrggbb, rgb()/rgba() and colour names; nothing see-through.
bool parseColor(QStringView v, QRgb& rgb);
// What an element's CSS changes; only the properties a notice keeps are read
// (text-align only for a block or cell, which passes `align`).
void applyCss(QStringView css, Style& style, Align* align);

} // namespace noticehtml
