#pragma once
// A notice's HTML comes from the service and is laid out by Qt's text layout
// on the GUI thread, which has no limits of its own: a huge cell padding, a
// few dozen nested tables, deep nesting or a huge letter spacing keeps it busy
// for minutes or for good. Before a notice is shown its HTML is therefore
// rewritten to what a notice needs, in one pass of a parser of ours:
//
//  - text, entities (decoded, or kept as Qt knows them) and Korean as they are;
//  - paragraphs and line breaks: p, div, center, h1-h6, br, hr; other block
//    elements (section, blockquote, pre, ...) become div; blocks never nest in
//    the output (Qt joins nested blocks the same way);
//  - bold, italic, underline, strike-out, colour and background colour, font
//    size (font size 1-7, big, small, CSS px 8-48, pt 6-36 and the size
//    keywords), links drawn as links that lead nowhere (href "#");
//  - lists (ul, ol, li; type) at most 3 deep, deeper ones as their lines;
//  - tables (table, tr, td, th) at most 2 deep, deeper ones as their text;
//    border 0-4, cellpadding and cellspacing 0-12, width 1-100 % or 1-500 px,
//    bgcolor, align, valign, colspan and rowspan 1-16, 16 columns a row (more
//    go on to the next row), 256 grid places in all;
//  - alignment (align, text-align) of blocks and cells.
//
// Everything else is left out: other tags (their text stays), images,
// scripts and style sheets (with their content), every other attribute and
// CSS property (margins, padding, spacing, letter and word spacing, widths and
// heights, white-space, fonts by name). The output is well-formed HTML made by
// this parser; every element it writes is closed.
#include <QString>
#include <QStringView>

namespace noticehtml {

// Tables and lists nested deeper are shown as their text.
constexpr int kMaxTableDepth = 2;
constexpr int kMaxListDepth = 3;
// Elements of the input open at once; deeper ones are ignored (their text
// stays, a block still starts a new line).
constexpr int kMaxOpenElements = 64;
// A notice is a page: text beyond this many characters is cut, ending in "…".
constexpr qsizetype kMaxTextLength = 5000;
// Blocks, line breaks, list items, rows and cells written; more are cut like text.
constexpr int kMaxElements = 2000;
// Places in the grids of all tables, a cell taking colspan x rowspan (Qt
// lays a cell out several times); more are cut like text.
constexpr int kMaxCells = 256;
// Changes of text style; text beyond them keeps the last style.
constexpr int kMaxStyleRuns = 500;

// The notice's HTML reduced as above. Linear in the input's length.
QString reduce(QStringView html);

} // namespace noticehtml
