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
#include "NoticeHtmlLimits.h"

#include <QString>
#include <QStringView>

namespace noticehtml {

// The notice's HTML reduced as above. Linear in the input's length.
QString reduce(QStringView html);

} // namespace noticehtml
