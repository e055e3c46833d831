// A notice's HTML reduced before it is shown: what a notice keeps, what could
// stall Qt's text layout and is left out or bounded, broken markup mended,
// the limits, and ordinary notices drawn exactly as they would be unreduced.
#include "NoticeHtmlCheck.h"
#include "NoticeSamples.h"
#include "logic/NoticeHtml.h"
#include "support/TestSupport.h"
#include "ui/skin/Skin.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QtMath>
#include <gtest/gtest.h>

using noticehtml::reduce;
using noticesamples::repeated;

namespace {

// One reduction check: a label for the failure trace, the notice HTML written as UTF-8 bytes, and
// the exact text reduce must return for it.
struct Case {
    const char* what;
    const char* html;
    // Compared character for character, so attribute order, quoting and the "<br />" spelling all
    // count; in the table case the expected td has bgcolor before align, although the input had
    // align first.
    const char* reduced;
};

// Each case's exact output, which is also allowed, well-formed and reduced
// again unchanged.
template <size_t N> void expectReduced(const Case (&cases)[N])
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The literals hold Korean text as UTF-8, so they must be read with fromUtf8; any other
        // conversion would garble them and every comparison would fail.
        const QString out = reduce(QString::fromUtf8(c.html));
        EXPECT_EQ(out, QString::fromUtf8(c.reduced));
        // An empty fault string means the allowed-markup check found nothing wrong with the
        // output.
        EXPECT_EQ(noticecheck::fault(out), QString());
        // Reducing the output again must change nothing. This catches output that gets rewritten
        // on every pass, such as "&amp;amp" being escaped once more.
        EXPECT_EQ(reduce(out), out);
    }
}

// The cases show common markup mapped to the forms that are kept. b and i become spans with
// font-weight:700 and font-style:italic, named colours become #rrggbb, size=+2 becomes size 5 (the
// base 3 plus 2), big becomes size 4, center turns into an align attribute, and every link target
// becomes "#".
TEST(NoticeHtml, KeepsWhatANoticeShows)
{
    const Case cases[] = {
        { "bold, italic, line break", "<b>12월</b> 공지<br><i>점검</i>",
            "<span style=\"font-weight:700\">12월</span> 공지<br /><span "
            "style=\"font-style:italic\">점검</span>" },
        { "font colour and sizes",
            "<font color=red size=+2>크게</font> <font size=1>작게</font> <big>큰</big>",
            "<span style=\"color:#ff0000\"><font size=\"5\">크게</font></span> <font size=\"1\">작게</font> "
            "<font size=\"4\">큰</font>" },
        { "an editor's CSS",
            "<p style=\"text-align:center\"><span style=\"color: rgb(255, 0, 0); font-size: "
            "20px\">빨강</span></p>",
            "<p align=\"center\"><span style=\"color:#ff0000;font-size:20px\">빨강</span></p>" },
        { "underline and strike-out",
            "<u>밑줄</u><s>취소</s><u><span style=\"text-decoration:line-through\">바뀜</span></u>",
            "<u>밑줄</u><s>취소</s><span style=\"text-decoration:none\"><s>바뀜</s></span>" },
        { "entities and Korean",
            "&lt;공지&gt; &amp; &#54620;&#xAE00; &copy;&nbsp;2024 &#128512; &unknownentity; &amp",
            "&lt;공지&gt; &amp; 한글 &copy;\u00a02024 \U0001F600 &unknownentity; &amp;amp" },
        { "white space collapsed", "<p>\n  가   나 <b> 다</b>  </p>",
            "<p>가 나 <span style=\"font-weight:700\">다</span></p>" },
        { "lists, ends implied", "<ul><li>하나<li>둘</ul><ol type=A><li>가</ol>",
            "<ul><li>하나</li><li>둘</li></ul><ol type=\"A\"><li>가</li></ol>" },
        { "a table",
            "<table border=1 cellpadding=4 width=100%><tr><th>요일<td align=center "
            "bgcolor=#eee>월</td></tr></table>",
            "<table border=\"1\" cellpadding=\"4\" width=\"100%\"><tr><th>요일</th><td bgcolor=\"#eeeeee\" "
            "align=\"center\">월</td></tr></table>" },
        { "links lead nowhere", "<a href=\"https://x.invalid/\">자세히</a> <a name=top>위</a>",
            "<a href=\"#\">자세히</a> 위" },
        { "headings, centre, rule", "<center><h3>공지</h3></center><hr><h2 align=right>오른쪽</h2>",
            "<h3 align=\"center\">공지</h3><hr /><h2 align=\"right\">오른쪽</h2>" },
        // Qt joins nested blocks the same way.
        { "nested blocks", "<div>a<div>b</div>c</div>d<p align=center>e<div>f</div></p>",
            "<div>a</div><div>b</div><div>c</div>d<p align=\"center\">e</p><div align=\"center\">f</div>" },
    };
    expectReduced(cases);
}

// The cases trace the bounds. A cellpadding of 100000000 becomes 12, border becomes 4, width
// becomes 500, and colspan and rowspan become 16. Font sizes fall within 8 to 48 px, at most 36
// pt, and at most 7 for a size attribute. Em sizes, CSS spacing, margins, heights and nowrap are
// dropped. A row keeps 16 cells and the 17th starts a new row.
TEST(NoticeHtml, LeavesOutOrBoundsWhatStallsTheLayout)
{
    const Case cases[] = {
        { "the 57-byte notice", "<table cellpadding=100000000><tr><td>x</td></tr></table>",
            "<table cellpadding=\"12\"><tr><td>x</td></tr></table>" },
        { "table and cell sizes",
            "<table cellspacing=99999 border=9999 width=100000 height=99999><tr><td colspan=100000 "
            "rowspan=99999 "
            "width=9999 height=9999 nowrap>x</td></tr></table>",
            "<table border=\"4\" cellspacing=\"12\" width=\"500\"><tr><td colspan=\"16\" rowspan=\"16\" "
            "width=\"500\">x</td></tr></table>" },
        { "spacing, margins, sizes and fonts in CSS",
            "<p "
            "style=\"margin:9999px;padding:9999px;letter-spacing:100000px;word-spacing:9px;line-height:900px;"
            "text-indent:9999px;width:99999px;height:9999px;white-space:pre;font-family:x\">x</p>",
            "<p>x</p>" },
        { "font sizes clamped",
            "<span style=\"font-size:100000px\">a</span><span style=\"font-size:1px\">b</span><span "
            "style=\"font-size:99pt\">c</span><font size=100>d</font><span style=\"font-size:2em\">e</span>",
            "<span style=\"font-size:48px\">a</span><span style=\"font-size:8px\">b</span><span "
            "style=\"font-size:36pt\">c</span><font size=\"7\">d</font>e" },
        { "images, scripts, style sheets",
            "<img src=x width=100000 height=100000><script>alert(1)</script><style>p{margin:1e6px}</style>"
            "<title>t</title><iframe src=x>i</iframe><link rel=stylesheet href=x>가",
            "가" },
        { "other tags and attributes",
            "<marquee onclick=x style=\"color:red\">가</marquee><p class=y id=z>나</p>", "가<p>나</p>" },
        { "colours that are none",
            "<font color=transparent>t</font><font color=#12>u</font><span "
            "style=\"color:hsl(1,2%,3%)\">w</span>",
            "tuw" },
        { "tables past two deep as their text",
            "<table><tr><td><table><tr><td><table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table></"
            "td>"
            "</tr></table></td></tr></table>",
            "<table><tr><td><table><tr><td>a b<br />c</td></tr></table></td></tr></table>" },
        { "lists past three deep as their lines",
            "<ul><li>1<ul><li>2<ul><li>3<ul><li>4a<li>4b</ul></ul></ul></ul>",
            "<ul><li>1<ul><li>2<ul><li>3<br />4a<br />4b</li></ul></li></ul></li></ul>" },
        { "a long row goes on in the next",
            "<table><tr><td>1<td>2<td>3<td>4<td>5<td>6<td>7<td>8<td>9<td>10<td>11<td>12<td>13<td>14<td>15<td>"
            "16"
            "<td>17</table>",
            "<table><tr><td>1</td><td>2</td><td>3</td><td>4</td><td>5</td><td>6</td><td>7</td><td>8</"
            "td><td>9</td>"
            "<td>10</td><td>11</td><td>12</td><td>13</td><td>14</td><td>15</td><td>16</td></tr><tr><td>17</"
            "td>"
            "</tr></table>" },
    };
    expectReduced(cases);

    // The hostile samples are picked by position, so reordering noticesamples::hostile() breaks
    // these three expectations.
    const QList<noticesamples::Sample> hostile = noticesamples::hostile();
    EXPECT_EQ(reduce(hostile[1].html),
        QStringLiteral("<table><tr><td><table><tr><td>x</td></tr></table></td></tr></table>"));
    EXPECT_EQ(reduce(hostile[2].html), QStringLiteral("<div>x</div>"));
    // The expected text is the ten-syllable string 200 times, 2000 characters in all.
    EXPECT_EQ(reduce(hostile[3].html), repeated(QStringLiteral("가나다라마바사아자차"), 200));
}

// The cases show how broken markup is handled. An unterminated tag is dropped with everything
// after it, a lone trailing "<" is escaped, and stray end tags are dropped. A b opened outside a
// table is reopened inside the cell and again after the table, because its end tag cannot close
// across the cell.
TEST(NoticeHtml, MendsBrokenMarkup)
{
    const Case cases[] = {
        { "a tag that never ends", "가<b style=\"color:red", "가" },
        { "comments and declarations", "가<!-- <b> -->나<!doctype html><?xml x?>다</>라<", "가나다라&lt;" },
        { "open elements closed", "<table><tr><td><ul><li><b>x",
            "<table><tr><td><ul><li><span style=\"font-weight:700\">x</span></li></ul></td></tr></table>" },
        { "end tags with nothing open", "</td></table></b>x</p></li>", "x" },
        { "an end tag never closes a cell", "<b><table><tr><td>a</b>b</td></tr></table>c</b>d",
            "<table><tr><td><span style=\"font-weight:700\">ab</span></td></tr></table><span "
            "style=\"font-weight:700\">c</span>d" },
        { "cells and rows end each other", "<table><tr><td>a<td>b<tr><td>c</table>",
            "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>" },
        { "text straight in a table", "<table>x<tr>y</tr></table>",
            "<table><tr><td>x</td></tr><tr><td>y</td></tr></table>" },
        { "a paragraph ends the one before", "<p>a<p>b</p>c", "<p>a</p><p>b</p>c" },
    };
    expectReduced(cases);
}

TEST(NoticeHtml, CutsWhatGoesPastTheLimits)
{
    // U+2026, the horizontal ellipsis, marks each place where output was cut.
    const QChar ellipsis(0x2026);
    // Text: a page, then "…".
    const QString text = reduce(repeated(QStringLiteral("가"), int(noticehtml::kMaxTextLength) + 100));
    // The input runs 100 characters past kMaxTextLength. Exactly kMaxTextLength characters must
    // survive, followed by the ellipsis.
    EXPECT_EQ(text, repeated(QStringLiteral("가"), int(noticehtml::kMaxTextLength)) + ellipsis);

    // Line breaks, cells: the elements up to the limit, then "…".
    const QString breaks = reduce(repeated(QStringLiteral("a<br>"), noticehtml::kMaxElements + 100));
    // Each "a<br>" is one element. The count must equal kMaxElements exactly, so the cut falls on
    // the limit and not near it.
    EXPECT_EQ(breaks.count(QStringLiteral("<br />")), noticehtml::kMaxElements);
    EXPECT_TRUE(breaks.endsWith(ellipsis));
    // The input is 100 rows of 10 cells, 1000 cells in all. The trailing "끝" is cut away with the
    // surplus cells, so the output must end with a closed table and then the ellipsis.
    const QString cells = reduce(QStringLiteral("<table>")
        + repeated(
            QStringLiteral("<tr>") + repeated(QStringLiteral("<td>칸</td>"), 10) + QStringLiteral("</tr>"),
            100)
        + QStringLiteral("</table>끝"));
    EXPECT_EQ(cells.count(QStringLiteral("<td>")), noticehtml::kMaxCells);
    EXPECT_TRUE(cells.endsWith(QStringLiteral("</td></tr></table>") + ellipsis));

    // Style changes: past the limit, the text keeps the last style.
    const QString runs = reduce(repeated(QStringLiteral("<b>가</b><i>나</i>"), noticehtml::kMaxStyleRuns));
    // Each repeat holds two style changes, so the input carries 2 * kMaxStyleRuns runs. Only
    // kMaxStyleRuns spans open, yet the next check shows every 가 and 나 is still present.
    EXPECT_EQ(runs.count(QStringLiteral("<span")), noticehtml::kMaxStyleRuns);
    EXPECT_EQ(runs.count(u'가') + runs.count(u'나'), 2 * noticehtml::kMaxStyleRuns);

    // Nesting past the element stack: text kept, blocks still lines of their own.
    EXPECT_EQ(reduce(repeated(QStringLiteral("<span>a<div>b"), 200)),
        QStringLiteral("a") + repeated(QStringLiteral("<div>ba</div>"), 199)
            + QStringLiteral("<div>b</div>"));

    // Cut output must still pass the allowed-markup check, so cutting has to close every open
    // element.
    for (const QString& out : { text, breaks, cells, runs })
        EXPECT_EQ(noticecheck::fault(out), QString());
}

// No exact output is checked here. Every sample only has to pass noticecheck::fault and come back
// unchanged when reduced a second time.
TEST(NoticeHtml, SamplesComeOutAllowedAndWellFormed)
{
    // QList operator+ joins the three sample lists into one loop.
    for (const auto& sample :
        noticesamples::hostile() + noticesamples::atTheLimits() + noticesamples::ordinary()) {
        SCOPED_TRACE(sample.name);
        const QString out = reduce(sample.html);
        EXPECT_EQ(noticecheck::fault(out), QString());
        EXPECT_EQ(reduce(out), out);
    }
}

// The notice window's text: its font and width.
QImage drawn(const QString& html)
{
    QTextDocument doc;
    // With a zero margin the text starts at pixel 0, and the image height below equals the height
    // of the laid-out text.
    doc.setDocumentMargin(0);
    doc.setDefaultFont(skin::captionFont(19));
    doc.setHtml(html);
    // The width has to be set before size() is read, since the height used next comes from the
    // layout at this width.
    doc.setTextWidth(500);
    // qCeil rounds a fractional height up so the last line fits; a height of 123.4 gives 124 rows.
    QImage image(500, qCeil(doc.size().height()), QImage::Format_ARGB32);
    // A new QImage's pixels are uninitialised. Filling them with white makes the untouched pixels
    // match in both images being compared.
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
    return image;
}

// The HTML text does change, for example b becomes a weight-700 span, but the rendered pixels must
// not. A lost colour or a moved line break in an ordinary sample fails here.
TEST(NoticeHtml, OrdinaryNoticesDrawAsTheyWouldUnreduced)
{
    for (const auto& sample : noticesamples::ordinary()) {
        SCOPED_TRACE(sample.name);
        // QImage equality needs the same size, format and pixels, so the reduced HTML must also
        // lay out to the same height.
        EXPECT_EQ(drawn(reduce(sample.html)), drawn(sample.html));
    }
}

} // namespace
