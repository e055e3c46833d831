#pragma once
// Grid cells whose text must be read whole (a phone number, a date and time):
// drawn on their own lines, centred, in the largest font up to the grid's at
// which every line fits the cell's width, so that nothing is cut.
#include <QFont>
#include <QStringList>

class QPainter;
class QRect;

namespace celltext {

// Below this the text is no longer readable; it is drawn at this size then.
constexpr int kSmallestPixelSize = 7;

// `font`, or the same font in the largest smaller pixel size, at which every
// line is at most `width` pixels wide.
QFont fitting(const QFont& font, const QStringList& lines, int width);

// `lines` one under the other, centred both ways in `cell` with 2 px kept
// free left and right, in the fitting font and the painter's pen.
void drawLines(QPainter* painter, const QRect& cell, const QStringList& lines, const QFont& font);

} // namespace celltext
