/*
 * Rewrites a notice's HTML in one forward scan. run() reads characters, entities and tags, and a
 * fixed-size stack of Open entries records which input elements are open. Each entry also holds
 * the stack index of the innermost block, table, row and list, and of the scope boundaries that
 * end tags may not cross. Start tags push an entry and may ask the Writer to open a matching
 * container, storing the writer depth to close back to. End tags find the innermost open element
 * of their tag through m_lastOpen and pop down to it. Elements past kMaxOpenElements are counted,
 * not pushed, so that their end tags are swallowed.
 */
#include "NoticeHtml.h"

#include "NoticeHtmlMarkup.h"
#include "NoticeHtmlStyle.h"
#include "NoticeHtmlWriter.h"

#include <algorithm>
#include <array>

using namespace noticehtml;

namespace {

// One pass over the input: a tokenizer and an element stack of bounded depth.
class Reducer {
public:
    explicit Reducer(QStringView html)
        : m_in(html)
    {
        // Slot 0 is a root entry with no tag and no indices; popTo never removes it, so top()
        // always has an entry.
        m_stack[0] = Open {};
        m_depth = 1;
    }

    QString run()
    {
        const qsizetype n = m_in.size();
        // Scanning stops once the writer reports it is full, so input past the output limits is
        // never read.
        while (m_pos < n && !m_writer.full()) {
            const QChar c = m_in[m_pos];
            // tag() returns false for a '<' that starts no tag, comment or declaration; that '<'
            // falls through and is written as text.
            if (c == u'<' && tag())
                continue;
            if (c == u'&') {
                // An entity that is neither Named nor Char falls through, and its '&' is written
                // as an ordinary character.
                const Entity e = readEntity(m_in, m_pos);
                if (e.kind == Entity::Named) {
                    // Named entities are handed to the writer as their source text rather than
                    // decoded here.
                    m_writer.entity(m_in.sliced(m_pos, e.length), top().style, blockStyle());
                    m_pos += e.length;
                    continue;
                }
                if (e.kind == Entity::Char) {
                    character(e.code);
                    m_pos += e.length;
                    continue;
                }
            }
            // A pair is one character; half a pair is none.
            if (c.isHighSurrogate() && m_pos + 1 < n && m_in[m_pos + 1].isLowSurrogate()) {
                character(QChar::surrogateToUcs4(c, m_in[m_pos + 1]));
                m_pos += 2;
                continue;
            }
            // A lone surrogate becomes U+FFFD.
            character(c.isSurrogate() ? 0xFFFD : c.unicode());
            ++m_pos;
        }
        m_writer.finish();
        return m_writer.result();
    }

private:
    struct Open {
        Tag tag = Tag::None;
        quint8 level = 0;
        bool flat = false; // a table or list past its depth limit, or a part of one: shown as text
        qint8 outDepth = -1; // the writer's depth before this element's container; -1: none
        qint8 blockIndex = -1; // innermost open block in the same container
        qint8 tableIndex = -1; // innermost open table
        qint8 listIndex = -1; // innermost open list
        qint8 rowIndex = -1; // open row of the innermost table
        // Where end tags stop: the innermost table, row or cell; that or a
        // list; any of those or an item.
        qint8 cellScope = -1;
        qint8 itemScope = -1;
        qint8 scope = -1;
        // Chains the open entries of one tag through the stack, so popOne can restore m_lastOpen
        // to the next one down.
        qint8 sameBelow = -1; // the next open element of the same tag below
        quint8 tables = 0; // open tables written as tables
        quint8 lists = 0;
        Align align = Align::None;
        Style style;
    };

    const Open& top() const { return m_stack[m_depth - 1]; }

    // Starts m_lastOpen with -1 for every tag, meaning none open.
    static std::array<qint8, size_t(Tag::Count)> filled(qint8 value)
    {
        std::array<qint8, size_t(Tag::Count)> a;
        a.fill(value);
        return a;
    }

    Writer::BlockStyle blockStyle() const
    {
        const Open& t = top();
        if (t.blockIndex < 0)
            return {};
        const Open& b = m_stack[t.blockIndex];
        // Center and Li blocks reach the writer as Div, keeping their level and alignment.
        return { b.tag == Tag::Center || b.tag == Tag::Li ? Tag::Div : b.tag, b.level, b.align };
    }

    void character(char32_t code)
    {
        // Whitespace goes to space() instead of text().
        if (code < 0x10000 && isSpace(QChar(char16_t(code)))) {
            m_writer.space(top().style);
            return;
        }
        // Control characters and the two non-characters show nothing.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0xFFFE || code == 0xFFFF)
            return;
        char16_t units[2];
        qsizetype size = 1;
        // A code point above U+FFFF is written as a surrogate pair of two units.
        if (QChar::requiresSurrogates(code)) {
            units[0] = QChar::highSurrogate(code);
            units[1] = QChar::lowSurrogate(code);
            size = 2;
        } else {
            units[0] = char16_t(code);
        }
        m_writer.text(QStringView(units, size), top().style, blockStyle());
    }

    // A '<' at m_pos: a tag, comment or declaration is consumed (true), else
    // the '<' is text (false).
    bool tag()
    {
        const qsizetype n = m_in.size();
        qsizetype i = m_pos + 1;
        if (i >= n)
            return false;
        // "<!--" skips past the next "-->", or to the end when there is none; any other "<!" skips
        // past the next '>'.
        if (m_in[i] == u'!') {
            if (m_in.sliced(i).startsWith(u"!--")) {
                const qsizetype end = m_in.indexOf(u"-->", i + 3);
                m_pos = end < 0 ? n : end + 3;
            } else {
                skipPast(i, u'>');
            }
            return true;
        }
        if (m_in[i] == u'?') {
            skipPast(i, u'>');
            return true;
        }
        const bool end = m_in[i] == u'/';
        if (end) {
            ++i;
            if (i >= n)
                return false;
            // "</" followed by a non-letter is consumed up to '>', while "<" followed by a
            // non-letter, as in "<3", stays text.
            if (!isAsciiLetter(m_in[i])) {
                skipPast(i, u'>');
                return true;
            }
        } else if (!isAsciiLetter(m_in[i])) {
            return false;
        }
        const qsizetype nameStart = i;
        while (i < n && !isSpace(m_in[i]) && m_in[i] != u'/' && m_in[i] != u'>')
            ++i;
        const QStringView name = m_in.sliced(nameStart, i - nameStart);
        quint8 level = 0;
        const Tag t = lookupTag(name, level);
        Attributes attrs;
        // readAttributes returns the position after the tag, or a negative value when the tag
        // never closes.
        i = readAttributes(m_in, i, attrs);
        if (i < 0) {
            // A tag that never ends takes the rest with it.
            m_pos = n;
            return true;
        }
        m_pos = i;
        if (end)
            endTag(t);
        else if (t == Tag::Raw)
            m_pos = skipRawText(m_in, m_pos, name);
        else
            startTag(t, level, attrs);
        return true;
    }

    void skipPast(qsizetype from, QChar c)
    {
        const qsizetype at = m_in.indexOf(c, from);
        // Without a match the rest of the input is consumed.
        m_pos = at < 0 ? m_in.size() : at + 1;
    }

    // A child entry of the top one, sharing its context.
    Open child(Tag t, quint8 level) const
    {
        // Copies the parent's style, indices and counters, so style and scopes carry down; flat
        // and outDepth are reset because they belong to the element that opened a container.
        Open o = top();
        o.tag = t;
        o.level = level;
        o.flat = false;
        o.outDepth = -1;
        return o;
    }

    void push(Open o)
    {
        // The stack holds kMaxOpenElements + 1 entries, the root included, so nothing is pushed
        // beyond that.
        if (m_depth > kMaxOpenElements)
            return;
        // One form for styles written the same way: "text-decoration:none"
        // ends both lines.
        Style& s = o.style;
        // When either line is 0, a negative value of the other is raised to 0 as well, so both
        // read as off.
        if (s.underline == 0 || s.strike == 0) {
            s.underline = std::max<qint8>(s.underline, 0);
            s.strike = std::max<qint8>(s.strike, 0);
        }
        const auto at = qint8(m_depth);
        // A table sets tableIndex and clears rowIndex, and a row sets rowIndex. Tables, rows and
        // cells set the cell scope, lists and all those set the item scope, and every one of them,
        // li included, sets the general scope.
        switch (o.tag) {
        case Tag::Table:
            o.tableIndex = at;
            o.rowIndex = -1;
            [[fallthrough]];
        case Tag::Tr:
            if (o.tag == Tag::Tr)
                o.rowIndex = at;
            [[fallthrough]];
        case Tag::Td:
        case Tag::Th:
            o.cellScope = at;
            [[fallthrough]];
        case Tag::Ul:
        case Tag::Ol:
            if (o.tag == Tag::Ul || o.tag == Tag::Ol)
                o.listIndex = at;
            o.itemScope = at;
            [[fallthrough]];
        case Tag::Li:
            o.scope = at;
            break;
        default:
            break;
        }
        // The previous open entry of this tag is kept here and restored when this one is popped.
        o.sameBelow = m_lastOpen[size_t(o.tag)];
        m_lastOpen[size_t(o.tag)] = at;
        m_stack[m_depth++] = o;
    }

    // An element past the depth limit: ignored, but counted so that its end
    // tag is ignored too; a block still ends the line.
    void ignore(Tag t)
    {
        // Counted per tag so that just as many end tags of that tag are dropped later.
        ++m_ignored[size_t(t)];
        m_anyIgnored = true;
        // An ignored cell still separates its text with a space.
        if (t == Tag::Td || t == Tag::Th)
            m_writer.space(top().style);
        else if (startsLine(t))
            m_writer.boundary();
    }

    void popOne()
    {
        const Open& o = top();
        // A container closes the writer back to its depth before it; any other element ends the
        // line only if its tag starts one.
        if (o.outDepth >= 0)
            m_writer.closeTo(o.outDepth);
        else if (startsLine(o.tag))
            m_writer.boundary();
        m_lastOpen[size_t(o.tag)] = o.sameBelow;
        --m_depth;
        // Elements ignored below this one are closed with it.
        if (m_anyIgnored) {
            m_ignored.fill(0);
            m_anyIgnored = false;
        }
    }
    void popTo(int index)
    {
        // Stops at depth 1 so the root stays.
        while (m_depth > index && m_depth > 1)
            popOne();
    }

    void startTag(Tag t, quint8 level, const Attributes& a)
    {
        switch (t) {
        case Tag::None:
        case Tag::Drop:
        case Tag::Raw:
        case Tag::Count:
            return;
        case Tag::Br:
            // Nothing is pushed: br and hr have no content and their end tags are dropped.
            m_writer.lineBreak(top().style, blockStyle());
            return;
        case Tag::Hr:
            m_writer.rule();
            return;
        case Tag::B:
        case Tag::I:
        case Tag::U:
        case Tag::S:
        case Tag::Font:
        case Tag::Span:
        case Tag::Big:
        case Tag::Small:
        case Tag::A:
            return startInline(t, a);
        case Tag::P:
        case Tag::Div:
        case Tag::Center:
        case Tag::H:
            return startBlock(t, level, a);
        case Tag::Ul:
        case Tag::Ol:
            return startList(t, a);
        case Tag::Li:
            return startItem(a);
        case Tag::Table:
            return startTable(a);
        case Tag::Tr:
            return startRow();
        case Tag::Td:
        case Tag::Th:
            return startCell(t, a);
        }
    }

    void startInline(Tag t, const Attributes& a)
    {
        // Past the limit the element is counted, not pushed; its text is still written in the
        // enclosing style.
        if (m_depth > kMaxOpenElements)
            return ignore(t);
        Open o = child(t, 0);
        Style& s = o.style;
        switch (t) {
        case Tag::B:
            s.weight = 700;
            break;
        case Tag::I:
            s.italic = 1;
            break;
        case Tag::U:
            s.underline = 1;
            break;
        case Tag::S:
            s.strike = 1;
            break;
        case Tag::Big:
            s.sizeKind = Style::Level;
            s.size = 4;
            break;
        case Tag::Small:
            s.sizeKind = Style::Level;
            s.size = 2;
            break;
        case Tag::A:
            // A link's own colour, not the one around it.
            if (a.href) {
                s.link = true;
                s.hasColor = false;
                s.color = 0;
            }
            break;
        case Tag::Font: {
            QRgb rgb;
            if (!a.color.isNull() && parseColor(decodeValue(a.color), rgb)) {
                s.hasColor = true;
                s.color = rgb;
            }
            if (!a.size.isNull()) {
                const QString v = decodeValue(a.size).trimmed();
                const bool relative = v.startsWith(u'+') || v.startsWith(u'-');
                const int n = leadingNumber(relative ? QStringView(v).sliced(1) : QStringView(v));
                if (n >= 0) {
                    s.sizeKind = Style::Level;
                    // Relative sizes count from 3: "+2" gives 5, "-5" gives -2, clamped to 1, and
                    // "9" gives 7.
                    s.size = qint16(std::clamp(relative ? (v.startsWith(u'+') ? 3 + n : 3 - n) : n, 1, 7));
                }
            }
            break;
        }
        default:
            break;
        }
        // The style attribute is applied after the tag's own effect, so where it sets the same
        // property it wins.
        if (!a.style.isNull())
            applyCss(decodeValue(a.style), s, nullptr);
        push(o);
    }

    // A <p> ends an open <p>.
    void closeParagraph()
    {
        const Open& t = top();
        // Only the innermost open block is checked, so a p inside a div inside a p does not close
        // the outer p.
        if (t.blockIndex > 0 && m_stack[t.blockIndex].tag == Tag::P)
            popTo(t.blockIndex);
    }

    void startBlock(Tag t, quint8 level, const Attributes& a)
    {
        if (t == Tag::P)
            closeParagraph();
        // The boundary is written before the depth check, so even an ignored block starts a new
        // line.
        m_writer.boundary();
        if (m_depth > kMaxOpenElements)
            return ignore(t);
        Open o = child(t, level);
        if (t == Tag::Center)
            o.align = Align::Center;
        if (!a.align.isNull())
            if (const Align al = parseAlign(decodeValue(a.align), true); al != Align::None)
                o.align = al;
        if (!a.style.isNull())
            applyCss(decodeValue(a.style), o.style, &o.align);
        // The block becomes the innermost block of everything opened inside it.
        o.blockIndex = qint8(m_depth);
        push(o);
    }

    void startList(Tag t, const Attributes& a)
    {
        m_writer.boundary();
        if (m_depth > kMaxOpenElements)
            return ignore(t);
        Open o = child(t, 0);
        if (!a.style.isNull())
            applyCss(decodeValue(a.style), o.style, nullptr);
        // With kMaxListDepth lists already written, a deeper list is pushed as flat, keeping its
        // scope, but opens no writer container.
        if (top().lists >= kMaxListDepth) {
            o.flat = true;
        } else {
            o.outDepth = qint8(m_writer.openList(t == Tag::Ol, a));
            o.lists = quint8(top().lists + 1);
            // -1 means no enclosing block reaches inside the list, so blockStyle() is empty there.
            o.blockIndex = -1;
        }
        push(o);
    }

    void startItem(const Attributes& a)
    {
        const int list = top().listIndex;
        // An item outside a list (or in a table inside one) is a block.
        if (list < 0 || top().tableIndex > list)
            return startBlock(Tag::Li, 0, a);
        // Closes an open item and everything inside it, so each li is a direct child of its list.
        popTo(list + 1);
        if (m_depth > kMaxOpenElements)
            return ignore(Tag::Li);
        Open o = child(Tag::Li, 0);
        if (!a.style.isNull())
            applyCss(decodeValue(a.style), o.style, nullptr);
        const Open& l = m_stack[list];
        if (l.flat) {
            m_writer.boundary();
            o.flat = true;
        } else {
            o.outDepth = qint8(m_writer.openItem(l.outDepth));
            o.blockIndex = -1;
        }
        push(o);
    }

    void startTable(const Attributes& a)
    {
        m_writer.boundary();
        if (m_depth > kMaxOpenElements)
            return ignore(Tag::Table);
        Open o = child(Tag::Table, 0);
        if (!a.style.isNull())
            applyCss(decodeValue(a.style), o.style, nullptr);
        // With kMaxTableDepth tables already written, a deeper table is pushed as flat, and its
        // cells become text separated by spaces.
        if (top().tables >= kMaxTableDepth) {
            o.flat = true;
        } else {
            o.outDepth = qint8(m_writer.openTable(a));
            o.tables = quint8(top().tables + 1);
            o.blockIndex = -1;
        }
        push(o);
    }

    // The innermost table, when a row or cell may belong to it.
    int tableInScope() const
    {
        const int table = top().tableIndex;
        // A list opened inside the innermost table hides it, so a tr or td inside that list is
        // dropped.
        if (table < 0 || top().listIndex > table)
            return -1;
        return table;
    }

    void startRow()
    {
        const int table = tableInScope();
        // A row outside any table pushes nothing, and its content is written in the enclosing
        // context.
        if (table < 0)
            return;
        popTo(table + 1);
        if (m_depth > kMaxOpenElements)
            return ignore(Tag::Tr);
        Open o = child(Tag::Tr, 0);
        const Open& tb = m_stack[table];
        if (tb.flat) {
            m_writer.boundary();
            o.flat = true;
        } else {
            o.outDepth = qint8(m_writer.row(tb.outDepth, true));
            o.blockIndex = -1;
        }
        push(o);
    }

    void startCell(Tag t, const Attributes& a)
    {
        const int table = tableInScope();
        if (table < 0)
            return;
        // Closes an open cell of the current row, or everything inside the table when no row is
        // open.
        popTo(top().rowIndex >= 0 ? top().rowIndex + 1 : table + 1);
        if (m_depth > kMaxOpenElements)
            return ignore(t);
        const Open& tb = m_stack[table];
        Open o = child(t, 0);
        if (tb.flat) {
            m_writer.space(top().style);
            o.flat = true;
            return push(o);
        }
        if (!a.align.isNull())
            o.align = parseAlign(decodeValue(a.align), true);
        if (!a.style.isNull())
            applyCss(decodeValue(a.style), o.style, &o.align);
        // A row holds so many columns; more go on to a new row.
        const int rowDepth = m_writer.row(tb.outDepth, m_writer.columnsLeft(tb.outDepth) <= 0);
        // When no row can be written the cell is neither opened nor pushed.
        if (rowDepth < 0)
            return;
        o.outDepth = qint8(m_writer.openCell(rowDepth, t == Tag::Th, a, o.align));
        o.blockIndex = -1;
        // Alignment is the cell's own, not inherited by its blocks.
        o.align = Align::None;
        push(o);
    }

    void endTag(Tag t)
    {
        switch (t) {
        case Tag::None:
        case Tag::Drop:
        case Tag::Raw:
        case Tag::Br:
        case Tag::Hr:
        case Tag::Count:
            return;
        default:
            break;
        }
        // The end tag of an ignored start is used up by the count; a line-starting tag still ends
        // the line.
        if (m_ignored[size_t(t)] > 0) {
            --m_ignored[size_t(t)];
            if (startsLine(t))
                m_writer.boundary();
            return;
        }
        // The innermost open element of the tag, unless a container it may
        // not close lies between (a </b> never closes a cell, a </td> never
        // a table).
        const int at = m_lastOpen[size_t(t)];
        // Below 1 means none of this tag is open, or only the root.
        if (at < 1)
            return;
        const Open& o = top();
        int stop = -1;
        // </table> has no boundary; tr, td and th stop at the innermost table, ul and ol at the
        // cell scope, li at the item scope and every other tag at the general scope.
        switch (t) {
        case Tag::Table:
            break;
        case Tag::Tr:
        case Tag::Td:
        case Tag::Th:
            stop = o.tableIndex;
            break;
        case Tag::Ul:
        case Tag::Ol:
            stop = o.cellScope;
            break;
        case Tag::Li:
            stop = o.itemScope;
            break;
        default:
            stop = o.scope;
            break;
        }
        // For example a b at index 2 with a td at 3 gives stop 3, so </b> is ignored and the cell
        // stays open.
        if (stop <= at)
            popTo(at);
    }

    // A view, not a copy: the input must outlive the Reducer, which reduce() ensures by finishing
    // within the call.
    QStringView m_in;
    qsizetype m_pos = 0;
    Writer m_writer;
    std::array<Open, kMaxOpenElements + 1> m_stack;
    int m_depth = 0;
    std::array<int, size_t(Tag::Count)> m_ignored {};
    // The innermost open entry of each tag, -1 when none.
    std::array<qint8, size_t(Tag::Count)> m_lastOpen = filled(-1);
    bool m_anyIgnored = false;
};

} // namespace

// Each call uses a fresh Reducer, so no state carries from one notice to the next.
QString noticehtml::reduce(QStringView html) { return Reducer(html).run(); }
