#pragma once
// The writing side of noticehtml::reduce: the reduced document, made only of
// what it writes itself, within the limits of NoticeHtml.h.
#include "NoticeHtmlMarkup.h"
#include "NoticeHtmlStyle.h"

#include <QString>

#include <array>

namespace noticehtml {

// Builds the reduced document. Blocks never nest in it: a block that starts
// ends the block before, and the enclosing block's text that follows gets a
// block of its own again, as Qt's importer does with nested blocks.
// Containers (tables, rows, cells, lists, items) nest; their stack is
// bounded by the table and list depths.
class Writer {
public:
    struct BlockStyle {
        Tag tag = Tag::None; // None: text straight in the container
        quint8 level = 0;
        Align align = Align::None;
    };

    bool full() const { return m_full; }
    const QString& result() const { return m_out; }

    // Text: one character (one UTF-16 unit or a pair), or an entity Qt decodes (`raw`).
    void text(QStringView character, const Style& style, const BlockStyle& block);
    void entity(QStringView raw, const Style& style, const BlockStyle& block);

    // White space, collapsed; none at the start or end of a line.
    void space(const Style& style);

    void lineBreak(const Style& style, const BlockStyle& block);

    // The end of the current block.
    void boundary();

    void rule();

    // Containers; each returns the depth before it, -1 when the document is full.
    int openTable(const Attributes& a);
    // The row of the table whose container is at `tableDepth`: the open one
    // (kept) or a new one.
    int row(int tableDepth, bool fresh);
    // Columns left in the open row of that table.
    int columnsLeft(int tableDepth) const;
    int openCell(int rowDepth, bool header, const Attributes& a, Align align);
    int openList(bool ordered, const Attributes& a);
    int openItem(int listDepth);

    // Closes containers until `depth` are left open.
    void closeTo(int depth);

    // The end: a cut notice ends in "…", and everything is closed.
    void finish();

private:
    enum Block { NoBlock, Anonymous, Tagged };
    struct Container {
        Tag tag = Tag::None;
        int columns = 0; // of a row
    };

    void put(const char* ascii) { m_out += QLatin1String(ascii); }

    // One more element (taking `cells` places in a table), unless the
    // document is full.
    bool count(int cells = 0);

    int push(Tag tag);

    // Text must stand in a cell or a list item, never straight in a table,
    // row or list.
    bool ensureContainer();

    const char* blockTagName() const;

    bool openBlock(const BlockStyle& block);

    void write(QStringView unit, bool entity, const Style& style, const BlockStyle& block);

    // The wrappers of a run of text in `style`.
    void run(const Style& style);

    void closeRun();

    void intAttribute(const char* name, int value);
    void numberAttribute(const char* name, QStringView value, int low, int high);
    void widthAttribute(QStringView value);
    void colorAttribute(const char* name, QStringView value);
    void alignAttribute(const char* name, Align a);
    static int spanValue(QStringView value);

    QString m_out;
    std::array<Container, 2 * 3 + 3 * 2 + 2> m_stack {};
    int m_depth = 0;
    Block m_block = NoBlock;
    Tag m_blockTag = Tag::None;
    quint8 m_blockLevel = 0;
    bool m_lineStart = true;
    bool m_anonymousBefore = false;
    bool m_pendingSpace = false;
    Style m_spaceStyle;
    bool m_runOpen = false;
    Style m_runStyle;
    int m_runWrappers = 0;
    qsizetype m_text = 0;
    int m_elements = 0;
    int m_cells = 0;
    int m_runs = 0;
    bool m_full = false;
};

} // namespace noticehtml
