#pragma once
// The reading side of noticehtml::reduce: the tags it knows, character
// entities, the attributes a kept element may use, and the scanning of tags
// and of content that is skipped whole. Nothing here builds output.
#include <QString>
#include <QStringView>

namespace noticehtml {

// None: not ours, the tag is left out and its content stays; Drop: left
// out with nothing to close (img, input, meta, ...); Raw: left out with
// its content (script, style, ...).
enum class Tag : quint8 {
    None,
    Drop,
    Raw,
    B,
    I,
    U,
    S,
    Font,
    Span,
    Big,
    Small,
    A,
    Br,
    Hr,
    P,
    Div,
    Center,
    H,
    Ul,
    Ol,
    Li,
    Table,
    Tr,
    Td,
    Th,
    Count
};

inline bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
inline bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
inline bool isAsciiAlnum(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); }

// The value of a digit in base 10 or 16, or -1.
int digitValue(QChar c, int base);
bool equalsAscii(QStringView text, const char* ascii);
// A tag name's tag (and a heading's level); Tag::None for any other.
Tag lookupTag(QStringView name, quint8& level);
// Whether the element's start and end each end a line: blocks, lists,
// tables and their rows.
bool startsLine(Tag t);

struct Entity {
    enum Kind { NotOne, Char, Named } kind = NotOne;
    char32_t code = 0; // Char
    qsizetype length = 0; // of the source text, '&' and ';' included
};

// The entity at `at` (where '&' stands).
Entity readEntity(QStringView s, qsizetype at);
// An attribute value with its character entities decoded (its first
// kMaxValueLength characters: no value a notice keeps is longer).
QString decodeValue(QStringView v);
constexpr qsizetype kMaxValueLength = 1024;

// The attributes a kept element may use (as written, not decoded yet).
struct Attributes {
    QStringView style, color, size, align, valign, bgcolor, border, cellpadding, cellspacing, width, colspan,
        rowspan, type;
    bool href = false;

    // Records one attribute of the tag; names are matched without case.
    void set(QStringView name, QStringView value);
};

// The attributes from `i` (just past the tag's name) up to the tag's '>':
// the position after it, or -1 when the tag never ends.
qsizetype readAttributes(QStringView in, qsizetype i, Attributes& attrs);
// The position past the end tag `name` from `from` on (script, style sheet,
// ...: content that is skipped whole), or the end of `in`.
qsizetype skipRawText(QStringView in, qsizetype from, QStringView name);

} // namespace noticehtml
