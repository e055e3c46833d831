/*
 * Shrinks and draws grid cell text. fitting steps the pixel size down one at a time from the size
 * the font actually resolves to, until the widest line fits or kSmallestPixelSize is reached.
 * drawLines fits the lines to the cell less 2 px on each side, then draws them joined by line
 * breaks.
 */
#include "CellText.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

namespace celltext {

namespace {

    constexpr int kSideRoom = 2;

    int widest(const QFontMetrics& metrics, const QStringList& lines)
    {
        int w = 0;
        for (const QString& line : lines)
            w = qMax(w, metrics.horizontalAdvance(line));
        return w;
    }

} // namespace

QFont fitting(const QFont& font, const QStringList& lines, int width)
{
    QFont f = font;
    // QFontInfo gives the resolved pixel size even when the font was set in points.
    int size = QFontInfo(font).pixelSize();
    f.setPixelSize(size);
    while (size > kSmallestPixelSize && widest(QFontMetrics(f), lines) > width) {
        --size;
        f.setPixelSize(size);
    }
    return f;
}

void drawLines(QPainter* painter, const QRect& cell, const QStringList& lines, const QFont& font)
{
    const QRect room = cell.adjusted(kSideRoom, 0, -kSideRoom, 0);
    painter->setFont(fitting(font, lines, room.width()));
    painter->drawText(room, Qt::AlignCenter, lines.join(QLatin1Char('\n')));
}

} // namespace celltext
