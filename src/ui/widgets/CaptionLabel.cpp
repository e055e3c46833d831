/*
 * Paints the caption as separate lines from skin::wrappedLines: the block is centred vertically
 * and each line horizontally. The last wrap is kept together with the text, font and size it was
 * made for, so a repaint of an unchanged caption reuses it.
 */
#include "CaptionLabel.h"

#include "ui/skin/Skin.h"

#include <QPainter>

QStringList TCaptionLabel::shownLines() const
{
    // A hit needs text, font and size all unchanged and a non-empty result; an empty caption is
    // wrapped again on each call.
    if (m_linesText == text() && m_linesFont == font() && m_linesSize == size() && !m_lines.isEmpty())
        return m_lines;
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    // As many lines as whole line heights fit, at least one: height 40 with a line spacing of 18
    // allows 2.
    m_lines = skin::wrappedLines(text(), font(), width(), qMax(1, height() / lineHeight));
    m_linesText = text();
    m_linesFont = font();
    m_linesSize = size();
    return m_lines;
}

void TCaptionLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QStringList lines = shownLines();
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    // Top of the centred block: 2 lines of 18 in a height of 40 start at y 2. A block taller than
    // the label gives a negative start.
    int y = (height() - int(lines.size()) * lineHeight) / 2;
    for (const QString& line : lines) {
        p.drawText(QRect(0, y, width(), lineHeight), Qt::AlignCenter | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}
