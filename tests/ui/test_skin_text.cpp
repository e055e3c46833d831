// The pictures' own text drawing must place every line exactly where
// QPainter::drawText does: the screens' positions were set against it.
#include "ui/skin/Skin.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* text;
    bool entry; // entry font, else caption font
    int pixelSize;
    bool bold;
    QRect box;
    int align;
};

// Draws one case onto a fresh white 320x90 image, through skin::drawTextLine when `ours` is true
// and through QPainter::drawText otherwise. Size, fill, antialiasing, pen colour and font are the
// same on both paths, so any pixel difference comes from the drawing call alone.
QImage render(const LineCase& c, bool ours)
{
    QImage image(320, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(51, 51, 51));
    // The font is set on the painter before either call, so both paths read the same font from the
    // painter rather than being handed one.
    p.setFont(c.entry ? skin::entryFont(c.pixelSize, c.bold) : skin::captionFont(c.pixelSize, c.bold));
    const QString text = QString::fromUtf8(c.text);
    if (ours)
        skin::drawTextLine(p, c.box, c.align, text);
    else
        p.drawText(c.box, c.align, text);
    return image;
}

} // namespace

TEST(SkinText, LinesLandWhereQPainterPutsThem)
{
    // The cases cover left, centred, right-bottom and top alignments, a box smaller than its text,
    // a two-line text and an empty string.
    const LineCase cases[] = {
        { "로그인 하세요!", true, 30, true, QRect(0, 0, 289, 40), Qt::AlignLeft | Qt::AlignVCenter },
        { "* 운영자/부운영자 모두 로그인 가능합니다.", false, 12, false, QRect(0, 44, 289, 16),
            Qt::AlignLeft | Qt::AlignVCenter },
        { "PUNCHLY", true, 22, true, QRect(70, 0, 200, 67), Qt::AlignLeft | Qt::AlignVCenter },
        { "7", true, 28, true, QRect(10, 2, 75, 85), Qt::AlignCenter },
        { "적립 (2개)", false, 17, true, QRect(3, 3, 300, 80), Qt::AlignCenter },
        { "현재보유", true, 21, true, QRect(0, 0, 300, 90), Qt::AlignRight | Qt::AlignBottom },
        { "잠시만 기다려주세요.", false, 15, false, QRect(0, 10, 300, 30), Qt::AlignHCenter | Qt::AlignTop },
        // Wider and taller than its box: clipped to it, as QPainter clips.
        { "적립이 완료될 때까지 기다려주세요.", true, 22, true, QRect(40, 30, 120, 12), Qt::AlignCenter },
        // Line breaks go to QPainter itself.
        { "고객님이 Enter를 누르지 않으면\n[적립처리] 버튼", false, 15, false, QRect(0, 0, 320, 90),
            Qt::AlignCenter },
        { "", true, 17, true, QRect(0, 0, 100, 20), Qt::AlignCenter },
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QImage theirs = render(c, false);
        const QImage ours = render(c, true);
        // QImage equality compares every pixel, so a glyph one pixel off fails the case;
        // SCOPED_TRACE names the text that failed.
        EXPECT_TRUE(ours == theirs);
    }
}

TEST(SkinText, SizeIsWhatFontMetricsGives)
{
    const struct {
        const char* text;
        QFont font;
    } cases[] = {
        { "운영자", skin::entryFont(17) },
        { "자동로그인", skin::entryFont(15, false) },
        { "PUNCHLY", skin::entryFont(22) },
        { "적립 12,500원", skin::captionFont(14) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QFontMetrics fm(c.font);
        // The expected size is the text's advance width by the font's line height. For example,
        // "PUNCHLY" at 22 px is the sum of its glyph advances wide, not the width of its tight ink
        // box.
        EXPECT_EQ(skin::textSize(text, c.font), QSize(fm.horizontalAdvance(text), fm.height()));
        // textPicture sizes itself the same way.
        EXPECT_EQ(skin::textPicture(text, c.font, Qt::black).size(),
            QSize(fm.horizontalAdvance(text), fm.height()));
    }
}
