/*
 * Reads the parts of notice HTML that noticehtml::reduce needs, and builds no output. Tag names
 * map through a fixed table to a Tag and a heading level. Entities are read at an '&' and either
 * decoded to a code point or reported as named. Attributes between a tag's name and its '>' are
 * kept as views into the scanned string, so that string must outlive them until decodeValue or a
 * parser copies them out. skipRawText jumps over content whose text is not shown.
 */
#include "NoticeHtmlMarkup.h"

#include <algorithm>
#include <cstring>

namespace {

using noticehtml::Tag;

constexpr qsizetype kMaxNameLength = 16; // of a tag name we know

// One row of kTags: the lowercase name, its Tag and, for h1 to h6 only, the heading level; every
// other row has level 0.
struct TagName {
    const char* name;
    Tag tag;
    quint8 level;
};

// Several names share a Tag: strong reads as b, del as s, blockquote as div. lookupTag scans the
// rows in order, and the first match wins.
constexpr TagName kTags[] = { { "b", Tag::B, 0 }, { "strong", Tag::B, 0 }, { "i", Tag::I, 0 },
    { "em", Tag::I, 0 }, { "cite", Tag::I, 0 }, { "u", Tag::U, 0 }, { "ins", Tag::U, 0 }, { "s", Tag::S, 0 },
    { "strike", Tag::S, 0 }, { "del", Tag::S, 0 }, { "font", Tag::Font, 0 }, { "span", Tag::Span, 0 },
    { "big", Tag::Big, 0 }, { "small", Tag::Small, 0 }, { "a", Tag::A, 0 }, { "br", Tag::Br, 0 },
    { "hr", Tag::Hr, 0 }, { "p", Tag::P, 0 }, { "div", Tag::Div, 0 }, { "center", Tag::Center, 0 },
    { "h1", Tag::H, 1 }, { "h2", Tag::H, 2 }, { "h3", Tag::H, 3 }, { "h4", Tag::H, 4 }, { "h5", Tag::H, 5 },
    { "h6", Tag::H, 6 }, { "ul", Tag::Ul, 0 }, { "ol", Tag::Ol, 0 }, { "li", Tag::Li, 0 },
    { "table", Tag::Table, 0 }, { "tr", Tag::Tr, 0 }, { "td", Tag::Td, 0 }, { "th", Tag::Th, 0 },
    // Other blocks still start a line of their own.
    { "address", Tag::Div, 0 }, { "article", Tag::Div, 0 }, { "aside", Tag::Div, 0 },
    { "blockquote", Tag::Div, 0 }, { "dd", Tag::Div, 0 }, { "details", Tag::Div, 0 }, { "dl", Tag::Div, 0 },
    { "dt", Tag::Div, 0 }, { "fieldset", Tag::Div, 0 }, { "figcaption", Tag::Div, 0 },
    { "figure", Tag::Div, 0 }, { "footer", Tag::Div, 0 }, { "form", Tag::Div, 0 }, { "header", Tag::Div, 0 },
    { "main", Tag::Div, 0 }, { "nav", Tag::Div, 0 }, { "pre", Tag::Div, 0 }, { "section", Tag::Div, 0 },
    { "summary", Tag::Div, 0 },
    // Content that is no text of the notice.
    { "script", Tag::Raw, 0 }, { "style", Tag::Raw, 0 }, { "title", Tag::Raw, 0 },
    { "textarea", Tag::Raw, 0 }, { "template", Tag::Raw, 0 }, { "iframe", Tag::Raw, 0 },
    { "xmp", Tag::Raw, 0 }, { "noembed", Tag::Raw, 0 }, { "noframes", Tag::Raw, 0 }, { "img", Tag::Drop, 0 },
    { "image", Tag::Drop, 0 }, { "input", Tag::Drop, 0 }, { "meta", Tag::Drop, 0 }, { "link", Tag::Drop, 0 },
    { "base", Tag::Drop, 0 }, { "wbr", Tag::Drop, 0 }, { "area", Tag::Drop, 0 }, { "col", Tag::Drop, 0 },
    { "embed", Tag::Drop, 0 }, { "param", Tag::Drop, 0 }, { "source", Tag::Drop, 0 },
    { "track", Tag::Drop, 0 }, { "basefont", Tag::Drop, 0 }, { "frame", Tag::Drop, 0 } };

// Entities of attribute values and text that we decode ourselves; any other
// named entity is left to Qt, which knows them.
QChar basicEntity(QStringView name)
{
    if (name == u"amp")
        return u'&';
    if (name == u"lt")
        return u'<';
    if (name == u"gt")
        return u'>';
    if (name == u"quot")
        return u'"';
    if (name == u"apos")
        return u'\'';
    if (name == u"nbsp")
        return QChar(0xA0);
    return QChar();
}

} // namespace

namespace noticehtml {

int digitValue(QChar c, int base)
{
    // Decimal digits count in either base, but letters count only in base 16, so an 'a' in a
    // decimal reference ends the number.
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (base == 16 && c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (base == 16 && c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool equalsAscii(QStringView text, const char* ascii)
{
    return text.compare(QLatin1String(ascii), Qt::CaseInsensitive) == 0;
}

Tag lookupTag(QStringView name, quint8& level)
{
    level = 0;
    if (name.size() > kMaxNameLength)
        return Tag::None;
    // A lowercased ASCII copy with a terminator for strcmp. Any character above 0x7f means no
    // known name, which also keeps the narrowing to char exact.
    char lower[kMaxNameLength + 1];
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c > 0x7f)
            return Tag::None;
        lower[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    lower[name.size()] = 0;
    // Comparing the first letter before strcmp skips most rows cheaply. An empty name never
    // matches, because lower[0] is then 0 and no table name is empty.
    for (const TagName& t : kTags) {
        if (t.name[0] == lower[0] && std::strcmp(t.name, lower) == 0) {
            level = t.level;
            return t.tag;
        }
    }
    return Tag::None;
}

// Cells (Td, Th), Br, Hr and inline tags are not listed, so they never break the line around
// themselves.
bool startsLine(Tag t)
{
    switch (t) {
    case Tag::P:
    case Tag::Div:
    case Tag::Center:
    case Tag::H:
    case Tag::Ul:
    case Tag::Ol:
    case Tag::Li:
    case Tag::Table:
    case Tag::Tr:
        return true;
    default:
        return false;
    }
}

// Numeric references take decimal or x/X hex digits and an optional ';'. Named ones need a letter
// first, then letters or digits, and a closing ';'. Example: "&#x41;" at 0 reads digits at 3 and
// 4, giving code 0x41 and length 6; "&#65" has no ';' and length 4. A NotOne result has length 0.
Entity readEntity(QStringView s, qsizetype at)
{
    Entity e;
    qsizetype i = at + 1;
    if (i < s.size() && s[i] == u'#') {
        ++i;
        const bool hex = i < s.size() && (s[i] == u'x' || s[i] == u'X');
        if (hex)
            ++i;
        const qsizetype first = i;
        char32_t code = 0;
        for (; i < s.size(); ++i) {
            const int d = digitValue(s[i], hex ? 16 : 10);
            if (d < 0)
                break;
            // Saturating at 0x110000 keeps a long run of digits from overflowing, and any such
            // value becomes U+FFFD below.
            code = std::min<char32_t>(code * (hex ? 16 : 10) + char32_t(d), 0x110000);
        }
        if (i == first)
            return e;
        if (i < s.size() && s[i] == u';')
            ++i;
        // No NUL, surrogate or code beyond Unicode reaches the document.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        e.kind = Entity::Char;
        e.code = code;
        e.length = i - at;
        return e;
    }
    const qsizetype first = i;
    // The 32 limit bounds the scan; a longer name finds no ';' where it stops and is rejected.
    while (i < s.size() && i - first < 32 && isAsciiAlnum(s[i]))
        ++i;
    if (i == first || !isAsciiLetter(s[first]) || i >= s.size() || s[i] != u';')
        return e;
    const QChar basic = basicEntity(s.sliced(first, i - first));
    // length counts the ';' too. For "&amp;" at 0, the name spans 1 to 4, the ';' is at 4, and the
    // length is 5.
    e.length = i + 1 - at;
    if (!basic.isNull()) {
        e.kind = Entity::Char;
        e.code = basic.unicode();
    } else {
        // A name not decoded here keeps code 0; only kind and length say anything about it.
        e.kind = Entity::Named;
    }
    return e;
}

// Only Char entities are replaced, so Named ones and a '&' that starts no entity stay as written.
// fromUcs4 gives two UTF-16 units for a code above U+FFFF.
QString decodeValue(QStringView v)
{
    v = v.first(std::min(v.size(), kMaxValueLength));
    QString out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size();) {
        if (v[i] == u'&') {
            const Entity e = readEntity(v, i);
            if (e.kind == Entity::Char) {
                out += QString::fromUcs4(&e.code, 1);
                i += e.length;
                continue;
            }
        }
        out += v[i++];
    }
    return out;
}

// The longest stored names, cellpadding and cellspacing, have 11 characters, so a longer name is
// dropped before any comparison. Unknown names are ignored.
void Attributes::set(QStringView name, QStringView value)
{
    struct Slot {
        const char* name;
        QStringView Attributes::*field;
    };
    static constexpr Slot kSlots[] = { { "style", &Attributes::style }, { "color", &Attributes::color },
        { "size", &Attributes::size }, { "align", &Attributes::align }, { "valign", &Attributes::valign },
        { "bgcolor", &Attributes::bgcolor }, { "border", &Attributes::border },
        { "cellpadding", &Attributes::cellpadding }, { "cellspacing", &Attributes::cellspacing },
        { "width", &Attributes::width }, { "colspan", &Attributes::colspan },
        { "rowspan", &Attributes::rowspan }, { "type", &Attributes::type } };
    if (name.size() > 12)
        return;
    if (equalsAscii(name, "href")) {
        href = true;
        return;
    }
    for (const Slot& s : kSlots) {
        // The first of a repeated attribute counts.
        if (equalsAscii(name, s.name)) {
            // A valueless attribute stores an empty but non-null view, so it counts as present and
            // also blocks a later repeat.
            if ((this->*s.field).isNull())
                this->*s.field = value.isNull() ? QStringView(u"") : value;
            return;
        }
    }
}

// Attributes are separated by spaces or '/'. A name without '=' gets a null value. A quoted value
// runs to the same quote; an unquoted one runs to a space or '>', keeping any '/'. Example: for
// <font color = red>, the name is "color", the value is "red", and the position after '>' is
// returned. An unclosed quote gives -1.
qsizetype readAttributes(QStringView in, qsizetype i, Attributes& attrs)
{
    const qsizetype n = in.size();
    for (;;) {
        while (i < n && (isSpace(in[i]) || in[i] == u'/'))
            ++i;
        if (i >= n)
            return -1;
        if (in[i] == u'>')
            return i + 1;
        const qsizetype nameStart = i;
        ++i; // a name may start with '='
        while (i < n && !isSpace(in[i]) && in[i] != u'/' && in[i] != u'>' && in[i] != u'=')
            ++i;
        const QStringView name = in.sliced(nameStart, i - nameStart);
        // j only looks ahead for '='; when there is none, i stays at the name's end and the next
        // pass starts there.
        qsizetype j = i;
        while (j < n && isSpace(in[j]))
            ++j;
        QStringView value;
        if (j < n && in[j] == u'=') {
            ++j;
            while (j < n && isSpace(in[j]))
                ++j;
            if (j < n && (in[j] == u'"' || in[j] == u'\'')) {
                const qsizetype close = in.indexOf(in[j], j + 1);
                if (close < 0)
                    return -1;
                value = in.sliced(j + 1, close - j - 1);
                i = close + 1;
            } else {
                const qsizetype start = j;
                while (j < n && !isSpace(in[j]) && in[j] != u'>')
                    ++j;
                value = in.sliced(start, j - start);
                i = j;
            }
        }
        attrs.set(name, value);
    }
}

// The name matches without case and must be followed by the end of input, a space, '>' or '/', so
// "</scripts>" does not end script. With no such end tag, or no '>' after it, the rest of in is
// skipped.
qsizetype skipRawText(QStringView in, qsizetype from, QStringView name)
{
    const qsizetype n = in.size();
    for (qsizetype i = from;;) {
        const qsizetype lt = in.indexOf(u"</", i);
        if (lt < 0)
            return n;
        const qsizetype after = lt + 2 + name.size();
        if (after <= n && in.sliced(lt + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0
            && (after == n || isSpace(in[after]) || in[after] == u'>' || in[after] == u'/')) {
            const qsizetype close = in.indexOf(u'>', after);
            return close < 0 ? n : close + 1;
        }
        i = lt + 2;
    }
}

} // namespace noticehtml
