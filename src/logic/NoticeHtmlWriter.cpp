/*
 * Writes reduced notice HTML into m_out as noticehtml::reduce feeds it text, spaces, breaks and
 * structure. Text always sits in a block, tagged (p, div, h1-h6) or anonymous, and within it in a
 * style run whose wrapper tags close before a style change or block end. Tables and lists are kept
 * on m_stack; text that arrives directly in a table, row or list first gets an implied row, cell
 * or item. Each opened element and cell counts against kMaxElements and kMaxCells. Once a limit or
 * the text limit sets m_full, output stops, and finish adds an ellipsis and closes whatever is
 * open.
 */
#include "NoticeHtmlWriter.h"

#include "NoticeHtmlLimits.h"

#include <QColor>

#include <algorithm>

namespace {

// A row holds at most this many columns; a colspan counts its width, and an implied cell counts
// one.
constexpr int kMaxCellsPerRow = 16; // columns, spans counted
constexpr int kMaxSpan = 16;
constexpr int kMaxBorder = 4;
constexpr int kMaxCellPadding = 12;
constexpr int kMaxTextWidth = 500; // the notice window's text box

} // namespace

namespace noticehtml {

void Writer::text(QStringView character, const Style& style, const BlockStyle& block)
{
    write(character, false, style, block);
}

void Writer::entity(QStringView raw, const Style& style, const BlockStyle& block)
{
    write(raw, true, style, block);
}

void Writer::space(const Style& style)
{
    // Spaces collapse: none outside a block, at a line's start or after another pending one. The
    // space is written only when the next character comes, so a space before a break or block end
    // disappears.
    if (m_block == NoBlock || m_lineStart || m_pendingSpace)
        return;
    m_pendingSpace = true;
    m_spaceStyle = style;
}

void Writer::lineBreak(const Style& style, const BlockStyle& block)
{
    // A break opens a block itself and counts as an element; nothing is written once either step
    // fails.
    if (!openBlock(block) || !count())
        return;
    m_pendingSpace = false;
    // Inside the text's own run, so a run needs no closing for it.
    if (m_runOpen && !(m_runStyle == style))
        closeRun();
    put("<br />");
    m_lineStart = true;
}

void Writer::boundary()
{
    closeRun();
    m_pendingSpace = false;
    // An anonymous block has no end tag, so m_anonymousBefore makes the next anonymous text start
    // with a <br /> instead.
    if (m_block == Tagged) {
        put("</");
        put(blockTagName());
        put(">");
        m_anonymousBefore = false;
    } else if (m_block == Anonymous) {
        m_anonymousBefore = true;
    }
    m_block = NoBlock;
}

void Writer::rule()
{
    boundary();
    // ensureContainer first gives a rule met directly in a table or list its own cell or item.
    if (!ensureContainer() || !count())
        return;
    put("<hr />");
    m_anonymousBefore = false;
}

int Writer::openTable(const Attributes& a)
{
    boundary();
    if (!ensureContainer() || !count())
        return -1;
    put("<table");
    // Numeric attributes are clamped, so border="10" becomes 4. Non-numeric ones are left out, and
    // table align takes no justify.
    numberAttribute("border", a.border, 0, kMaxBorder);
    numberAttribute("cellpadding", a.cellpadding, 0, kMaxCellPadding);
    numberAttribute("cellspacing", a.cellspacing, 0, kMaxCellPadding);
    widthAttribute(a.width);
    colorAttribute("bgcolor", a.bgcolor);
    if (!a.align.isNull()) {
        const Align al = parseAlign(decodeValue(a.align), false);
        if (al != Align::None)
            alignAttribute("align", al);
    }
    put(">");
    return push(Tag::Table);
}

// With fresh false, a row already open under the table is reused: only what is open inside it
// closes, and its depth is returned. Otherwise any open row closes and a new one is pushed. The
// result is the row's depth, or -1.
int Writer::row(int tableDepth, bool fresh)
{
    if (!fresh && m_depth > tableDepth + 1 && m_stack[tableDepth + 1].tag == Tag::Tr) {
        closeTo(tableDepth + 2);
        return tableDepth + 1;
    }
    closeTo(tableDepth + 1);
    if (!count())
        return -1;
    put("<tr>");
    return push(Tag::Tr);
}

int Writer::columnsLeft(int tableDepth) const
{
    if (m_depth > tableDepth + 1 && m_stack[tableDepth + 1].tag == Tag::Tr)
        return kMaxCellsPerRow - m_stack[tableDepth + 1].columns;
    return kMaxCellsPerRow;
}

int Writer::openCell(int rowDepth, bool header, const Attributes& a, Align align)
{
    closeTo(rowDepth + 1);
    Container& r = m_stack[rowDepth];
    // The colspan is cut to the columns left: with 14 used, colspan 5 becomes 2. colspan 3 with
    // rowspan 2 counts 6 against kMaxCells.
    const int colspan = std::min(spanValue(a.colspan), kMaxCellsPerRow - r.columns);
    const int rowspan = spanValue(a.rowspan);
    // A cell counts for the grid places it takes.
    if (!count(colspan * rowspan))
        return -1;
    r.columns += colspan;
    put(header ? "<th" : "<td");
    if (colspan > 1)
        intAttribute("colspan", colspan);
    if (rowspan > 1)
        intAttribute("rowspan", rowspan);
    widthAttribute(a.width);
    colorAttribute("bgcolor", a.bgcolor);
    if (align != Align::None)
        alignAttribute("align", align);
    if (!a.valign.isNull()) {
        const QString v = decodeValue(a.valign).trimmed().toLower();
        if (v == u"top" || v == u"middle" || v == u"bottom") {
            put(" valign=\"");
            m_out += v;
            put("\"");
        }
    }
    put(">");
    return push(header ? Tag::Th : Tag::Td);
}

int Writer::openList(bool ordered, const Attributes& a)
{
    boundary();
    if (!ensureContainer() || !count())
        return -1;
    put(ordered ? "<ol" : "<ul");
    if (!a.type.isNull()) {
        const QString type = decodeValue(a.type).trimmed();
        static constexpr const char* kUnordered[] = { "disc", "circle", "square" };
        static constexpr const char* kOrdered[] = { "1", "a", "A", "i", "I" };
        bool known = false;
        // Ordered types compare with case, since a and A, or i and I, are different numberings.
        // Bullet names compare without case and are written lowercased.
        if (ordered) {
            for (const char* t : kOrdered)
                known = known || type == QLatin1String(t);
        } else {
            for (const char* t : kUnordered)
                known = known || type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0;
        }
        if (known) {
            put(" type=\"");
            m_out += ordered ? type : type.toLower();
            put("\"");
        }
    }
    put(">");
    return push(ordered ? Tag::Ol : Tag::Ul);
}

int Writer::openItem(int listDepth)
{
    // Closing to just above the list ends the previous item and everything still open in it.
    closeTo(listDepth + 1);
    if (!count())
        return -1;
    put("<li>");
    return push(Tag::Li);
}

void Writer::closeTo(int depth)
{
    boundary();
    while (m_depth > depth) {
        const Tag tag = m_stack[--m_depth].tag;
        // Only table and list tags are pushed, so anything not matched earlier is an li.
        put(tag == Tag::Table    ? "</table>"
                : tag == Tag::Tr ? "</tr>"
                : tag == Tag::Td ? "</td>"
                : tag == Tag::Th ? "</th>"
                : tag == Tag::Ul ? "</ul>"
                : tag == Tag::Ol ? "</ol>"
                                 : "</li>");
        m_anonymousBefore = false;
    }
}

void Writer::finish()
{
    // Outside a block, the containers close first, plus a <br /> after anonymous text, so the
    // ellipsis stands on its own line. Inside a block, it ends the last line in the current run.
    if (m_full) {
        if (m_block == NoBlock) {
            closeTo(0);
            if (m_anonymousBefore)
                put("<br />");
        }
        m_pendingSpace = false;
        m_out += QChar(0x2026);
    }
    closeTo(0);
}

bool Writer::count(int cells)
{
    if (m_elements >= kMaxElements || m_cells + cells > kMaxCells)
        m_full = true;
    if (m_full)
        return false;
    ++m_elements;
    m_cells += cells;
    return true;
}

int Writer::push(Tag tag)
{
    // The table and list depths keep within the stack; this is no limit of its own.
    if (m_depth == int(m_stack.size())) {
        m_full = true;
        return -1;
    }
    // The returned index is the container's depth, which callers pass back to row, openCell,
    // openItem and columnsLeft.
    m_stack[m_depth] = Container { tag, 0 };
    m_anonymousBefore = false;
    return m_depth++;
}

bool Writer::ensureContainer()
{
    if (m_depth == 0)
        return true;
    // A table gets an implied <tr> and falls through for a <td>. A row gets a <td> taking one
    // column, and a list gets an <li>.
    switch (m_stack[m_depth - 1].tag) {
    case Tag::Table:
        if (!count())
            return false;
        put("<tr>");
        push(Tag::Tr);
        [[fallthrough]];
    case Tag::Tr:
        // A full row: the text starts the next one.
        if (m_stack[m_depth - 1].columns >= kMaxCellsPerRow) {
            // Popping the full row leaves the table on top, so the recursive call opens a fresh
            // row and cell.
            closeTo(m_depth - 1);
            return ensureContainer();
        }
        if (!count(1))
            return false;
        m_stack[m_depth - 1].columns += 1;
        put("<td>");
        push(Tag::Td);
        return true;
    case Tag::Ul:
    case Tag::Ol:
        if (!count())
            return false;
        put("<li>");
        push(Tag::Li);
        return true;
    default:
        return true;
    }
}

const char* Writer::blockTagName() const
{
    static constexpr const char* kHeadings[] = { "h1", "h2", "h3", "h4", "h5", "h6" };
    if (m_blockTag == Tag::H)
        return kHeadings[std::clamp(int(m_blockLevel), 1, 6) - 1];
    return m_blockTag == Tag::P ? "p" : "div";
}

bool Writer::openBlock(const BlockStyle& block)
{
    if (m_full)
        return false;
    // An open block is kept, and the BlockStyle of later text is ignored until a boundary ends it.
    if (m_block != NoBlock)
        return true;
    if (!ensureContainer())
        return false;
    if (block.tag == Tag::None) {
        // Text after text that a block ended: a line of its own.
        if (m_anonymousBefore) {
            if (!count())
                return false;
            put("<br />");
        }
        m_block = Anonymous;
    } else {
        if (!count())
            return false;
        m_blockTag = block.tag;
        m_blockLevel = block.level;
        put("<");
        put(blockTagName());
        if (block.align != Align::None)
            alignAttribute("align", block.align);
        put(">");
        m_block = Tagged;
    }
    m_anonymousBefore = false;
    m_lineStart = true;
    return true;
}

void Writer::write(QStringView unit, bool entity, const Style& style, const BlockStyle& block)
{
    // m_text counts characters and entities written, not output length.
    if (m_text >= kMaxTextLength)
        m_full = true;
    if (m_full || !openBlock(block))
        return;
    // The pending space goes out in the style it was seen in, before the run for this character.
    if (m_pendingSpace) {
        run(m_spaceStyle);
        m_out += u' ';
        m_pendingSpace = false;
    }
    run(style);
    const QChar c = unit.front();
    // Entities and surrogate pairs pass through as given; a single &, < or > is escaped.
    if (entity || unit.size() > 1)
        m_out += unit;
    else if (c == u'&')
        put("&amp;");
    else if (c == u'<')
        put("&lt;");
    else if (c == u'>')
        put("&gt;");
    else
        m_out += c;
    ++m_text;
    m_lineStart = false;
}

void Writer::run(const Style& style)
{
    if (m_runOpen && m_runStyle == style)
        return;
    // Past the limit, text keeps the style of the last run.
    if (m_runOpen && m_runs >= kMaxStyleRuns)
        return;
    closeRun();
    m_runOpen = true;
    m_runStyle = style;
    m_runWrappers = 0;
    // The default style opens a run with no wrappers and is not counted in m_runs.
    if (style == Style())
        return;
    ++m_runs;
    // Wrappers open as a, span, font, u, s, each recorded by its bit in m_runWrappers; closeRun
    // closes them in reverse order.
    if (style.link) {
        put("<a href=\"#\">");
        m_runWrappers |= 1;
    }
    QString css;
    if (style.weight)
        css += QStringLiteral("font-weight:%1;").arg(style.weight);
    if (style.italic >= 0)
        css += style.italic ? QStringLiteral("font-style:italic;") : QStringLiteral("font-style:normal;");
    // "none" ends both lines drawn around; <u> and <s> draw one each.
    if (style.underline == 0 || style.strike == 0)
        css += QStringLiteral("text-decoration:none;");
    if (style.hasColor)
        css += QStringLiteral("color:%1;").arg(QColor(style.color).name());
    if (style.hasBackground)
        css += QStringLiteral("background-color:%1;").arg(QColor(style.background).name());
    if (style.sizeKind == Style::Px)
        css += QStringLiteral("font-size:%1px;").arg(style.size);
    else if (style.sizeKind == Style::Pt)
        css += QStringLiteral("font-size:%1pt;").arg(style.size);
    else if (style.sizeKind == Style::Keyword)
        css += QStringLiteral("font-size:%1;").arg(QLatin1String(kSizeKeywords[style.size]));
    if (!css.isEmpty()) {
        css.chop(1);
        put("<span style=\"");
        m_out += css;
        put("\">");
        m_runWrappers |= 2;
    }
    if (style.sizeKind == Style::Level) {
        put("<font size=\"");
        m_out += QString::number(style.size);
        put("\">");
        m_runWrappers |= 4;
    }
    if (style.underline > 0) {
        put("<u>");
        m_runWrappers |= 8;
    }
    if (style.strike > 0) {
        put("<s>");
        m_runWrappers |= 16;
    }
}

void Writer::closeRun()
{
    if (m_runWrappers & 16)
        put("</s>");
    if (m_runWrappers & 8)
        put("</u>");
    if (m_runWrappers & 4)
        put("</font>");
    if (m_runWrappers & 2)
        put("</span>");
    if (m_runWrappers & 1)
        put("</a>");
    m_runWrappers = 0;
    m_runOpen = false;
}

void Writer::intAttribute(const char* name, int value)
{
    put(" ");
    put(name);
    put("=\"");
    m_out += QString::number(value);
    put("\"");
}

void Writer::numberAttribute(const char* name, QStringView value, int low, int high)
{
    if (value.isNull())
        return;
    const int n = leadingNumber(decodeValue(value).trimmed());
    if (n >= 0)
        intAttribute(name, std::clamp(n, low, high));
}

void Writer::widthAttribute(QStringView value)
{
    if (value.isNull())
        return;
    const QString v = decodeValue(value).trimmed();
    qsizetype used = 0;
    const int n = leadingNumber(v, &used);
    if (n <= 0)
        return;
    const QStringView unit = QStringView(v).sliced(used).trimmed();
    // "80%" stays 80%, "900px" or "900" becomes 500 pixels, and any other unit is left out.
    if (unit == u"%") {
        put(" width=\"");
        m_out += QString::number(std::min(n, 100));
        put("%\"");
    } else if (unit.isEmpty() || equalsAscii(unit, "px")) {
        intAttribute("width", std::min(n, kMaxTextWidth));
    }
}

void Writer::colorAttribute(const char* name, QStringView value)
{
    QRgb rgb;
    if (value.isNull() || !parseColor(decodeValue(value), rgb))
        return;
    put(" ");
    put(name);
    put("=\"");
    m_out += QColor(rgb).name();
    put("\"");
}

void Writer::alignAttribute(const char* name, Align a)
{
    put(" ");
    put(name);
    put("=\"");
    put(alignName(a));
    put("\"");
}

int Writer::spanValue(QStringView value)
{
    if (value.isNull())
        return 1;
    // A missing or non-numeric span is 1, because leadingNumber's -1 clamps up; the most is
    // kMaxSpan.
    return std::clamp(leadingNumber(decodeValue(value).trimmed()), 1, kMaxSpan);
}

} // namespace noticehtml
