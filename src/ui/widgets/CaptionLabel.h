#pragma once
// A drop-down face's caption: word-wrapped and centred like a label, but
// never cut at the top or bottom. A caption longer than the face holds shows
// the lines that fit, the last ending in "…"; text() stays the whole
// caption (it is what the screen sends).
#include <QLabel>

class TCaptionLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The lines drawn for the current text and size.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines of the last paint and what they were wrapped for: a repaint
    // of the same caption does not wrap it again.
    mutable QStringList m_lines;
    mutable QString m_linesText;
    mutable QFont m_linesFont;
    mutable QSize m_linesSize;
};
