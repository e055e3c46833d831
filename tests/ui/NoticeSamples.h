#pragma once
// Notices for the notice tests and benchmarks: ordinary ones as the service's
// editor writes them, and HTML that keeps Qt's text layout busy for seconds,
// minutes or for good when shown as it is.
#include <QString>
#include <QStringList>

namespace noticesamples {

struct Sample {
    const char* name;
    QString html;
};

inline QString repeated(const QString& part, int times)
{
    QString s;
    s.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

inline QList<Sample> hostile()
{
    return {
        // 57 bytes: the layout never ends.
        { "cellpadding", QStringLiteral("<table cellpadding=100000000><tr><td>x</td></tr></table>") },
        // 661 bytes: each level doubles the layout time (9.5 s a paint at 20).
        { "nested tables",
            repeated(QStringLiteral("<table><tr><td>"), 20) + QStringLiteral("x")
                + repeated(QStringLiteral("</td></tr></table>"), 20) },
        // 28 s in setHtml alone.
        { "nested divs",
            repeated(QStringLiteral("<div>"), 40000) + QStringLiteral("x")
                + repeated(QStringLiteral("</div>"), 40000) },
        // Over 200 s.
        { "letter spacing",
            QStringLiteral("<span style=\"letter-spacing:100000px\">")
                + repeated(QStringLiteral("가나다라마바사아자차"), 200) + QStringLiteral("</span>") },
    };
}

// Notices that reach the reduction's limits in the ways that cost Qt's layout
// most: style changes, lines of the largest font, nested tables, long words
// in cells; and a megabyte of end tags the reducer must look up.
inline QList<Sample> atTheLimits()
{
    // Rows of `cells` cells, bordered and padded.
    const auto table = [](int rows, int cells, const QString& cell) {
        const QString row = QStringLiteral("<tr>")
            + repeated(QStringLiteral("<td>") + cell + QStringLiteral("</td>"), cells)
            + QStringLiteral("</tr>");
        return QStringLiteral("<table border=4 cellpadding=12 cellspacing=12>") + repeated(row, rows)
            + QStringLiteral("</table>");
    };
    return {
        { "style changes",
            repeated(QStringLiteral("<b>가</b><i>나</i><span style=\"font-size:48px\">다</span><font size=7 "
                                    "color=red>라</font>"),
                4000) },
        { "lines of 48 px",
            QStringLiteral("<span style=\"font-size:48px\">") + repeated(QStringLiteral("x<br>"), 5000) },
        { "headings", repeated(QStringLiteral("<h1>x</h1>"), 5000) },
        { "tables in tables", table(2, 2, table(8, 8, QStringLiteral("가나다"))) },
        { "long words in cells",
            QStringLiteral("<table><tr>")
                + repeated(
                    QStringLiteral("<td>") + repeated(QStringLiteral("가"), 600) + QStringLiteral("</td>"),
                    16) },
        { "end tags",
            QStringLiteral("<b><table><tr><td>") + repeated(QStringLiteral("<span>"), 70)
                + repeated(QStringLiteral("</b>"), 250000) },
    };
}

inline QList<Sample> ordinary()
{
    QString longNotice;
    for (int i = 1; i <= 30; ++i)
        longNotice += QStringLiteral("<p>%1번째 줄: 영업시간 변경 안내</p>").arg(i);
    return {
        { "bold and italic", QStringLiteral("<b>12월</b> 공지<br><i>점검</i>") },
        { "font",
            QStringLiteral(
                "<p><font color=\"#FF5C5C\" size=\"5\">점검</font> 안내</p><p>내일 오전 2시부터 4시까지 "
                "서비스 점검이 있습니다.</p>") },
        { "editor",
            QStringLiteral(
                "<p style=\"text-align: center;\"><span style=\"font-size: 20px; color: rgb(255, 0, 0);\">"
                "<strong>[긴급] 시스템 점검 안내</strong></span></p><p>안녕하세요, 펀칠리입니다.</p>"
                "<p>&nbsp;</p><p>점검 시간: 12월 3일(화) 02:00 ~ 04:00</p><p>점검 중에는 적립과 사용이 "
                "<u>불가능</u>합니다.</p>") },
        { "lists",
            QStringLiteral("<p>새 기능:</p><ul><li>쿠폰 발행</li><li>포인트 &amp; 스탬프 동시 적립</li></ul>"
                           "<ol><li>하나</li><li>둘</li></ol>") },
        { "table",
            QStringLiteral(
                "<table border=\"1\" cellpadding=\"4\" cellspacing=\"0\" width=\"100%\"><tr><th>요일</th>"
                "<th>시간</th></tr><tr><td>월~금</td><td align=\"center\">09:00 ~ 18:00</td></tr><tr>"
                "<td>토</td><td bgcolor=\"#eeeeee\">휴무</td></tr></table>") },
        { "divs and entities",
            QStringLiteral("<div><div>첫 줄</div><div><br></div><div>셋째 줄 &lt;중요&gt; &#54620;글 &copy; "
                           "2024</div></div>") },
        { "heading, rule and link",
            QStringLiteral("<center><h3>공지</h3></center><hr><p>자세한 내용은 <a "
                           "href=\"https://example.invalid/notice\">공지 게시판</a>을 확인하세요.</p>") },
        { "white space",
            QStringLiteral(
                "<p>영업시간 변경 안내</p>\n<p>\n  <span style=\"color:#0000ff\">평일</span> 10:00 ~ "
                "20:00<br/>\n  <span style=\"background-color: yellow\">주말</span> 11:00 ~ 18:00\n</p>") },
        { "long", longNotice },
    };
}

} // namespace noticesamples
