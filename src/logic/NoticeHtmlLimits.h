#pragma once
// The bounds a reduced notice keeps (see NoticeHtml.h), shared by the parser
// and the writer.
#include <QtGlobal>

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

} // namespace noticehtml
