/*
 * Reads the reducer's output as XML inside a <notice> wrapper and walks its tokens, keeping a
 * stack of open element names and counters of open tables and lists. Each start tag is checked
 * against allow-lists of elements, attributes and style properties, then against nesting rules
 * that look at its parent or at every open ancestor. Text outside whitespace is counted as it
 * streams by and compared with the reducer's length limit at the end. The first rule broken is
 * returned as a short description; an empty string means the output passed.
 */
#pragma once
// What noticehtml::reduce may write, checked on its output: well-formed, only
// the elements and attributes a notice keeps, tables and lists within their
// depths, no block inside a block, no text straight in a table, row or list.
// Used by the notice tests and the fuzz target.
#include "logic/NoticeHtml.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamEntityResolver>
#include <QXmlStreamReader>

namespace noticecheck {

// "" when `reduced` is shaped as the reducer writes it, else what is wrong.
inline QString fault(const QString& reduced)
{
    // Entities the reducer leaves to Qt are undeclared in XML.
    struct AnyEntity : QXmlStreamEntityResolver {
        // Every undeclared entity resolves to "?", so an entity the reducer leaves in place does
        // not count as a well-formedness error.
        QString resolveUndeclaredEntity(const QString&) override { return QStringLiteral("?"); }
    } entities;
    const QStringList blockAttrs { QStringLiteral("align") };
    const QStringList cellAttrs { QStringLiteral("colspan"), QStringLiteral("rowspan"),
        QStringLiteral("width"), QStringLiteral("bgcolor"), QStringLiteral("align"),
        QStringLiteral("valign") };
    // Maps each element to the attributes it may carry; an element with no entry is refused.
    const QHash<QString, QStringList> allowed {
        { QStringLiteral("p"), blockAttrs },
        { QStringLiteral("div"), blockAttrs },
        { QStringLiteral("h1"), blockAttrs },
        { QStringLiteral("h2"), blockAttrs },
        { QStringLiteral("h3"), blockAttrs },
        { QStringLiteral("h4"), blockAttrs },
        { QStringLiteral("h5"), blockAttrs },
        { QStringLiteral("h6"), blockAttrs },
        { QStringLiteral("br"), {} },
        { QStringLiteral("hr"), {} },
        { QStringLiteral("span"), { QStringLiteral("style") } },
        { QStringLiteral("font"), { QStringLiteral("size") } },
        { QStringLiteral("a"), { QStringLiteral("href") } },
        { QStringLiteral("u"), {} },
        { QStringLiteral("s"), {} },
        { QStringLiteral("ul"), { QStringLiteral("type") } },
        { QStringLiteral("ol"), { QStringLiteral("type") } },
        { QStringLiteral("li"), {} },
        { QStringLiteral("table"),
            { QStringLiteral("border"), QStringLiteral("cellpadding"), QStringLiteral("cellspacing"),
                QStringLiteral("width"), QStringLiteral("bgcolor"), QStringLiteral("align") } },
        { QStringLiteral("tr"), {} },
        { QStringLiteral("td"), cellAttrs },
        { QStringLiteral("th"), cellAttrs },
    };
    // Property names allowed inside a style attribute; any other declaration fails.
    const QStringList cssKept { QStringLiteral("font-weight"), QStringLiteral("font-style"),
        QStringLiteral("text-decoration"), QStringLiteral("color"), QStringLiteral("background-color"),
        QStringLiteral("font-size") };
    // Inside any of these, no block-level element may open at any depth.
    const QStringList blocks { QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("h1"),
        QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6") };
    // Containers that may hold neither text nor arbitrary elements directly.
    const QStringList noText { QStringLiteral("table"), QStringLiteral("tr"), QStringLiteral("ul"),
        QStringLiteral("ol") };
    const auto isBlockLevel = [&](const QString& name) {
        // So <p><table>, <div><ul> and <h1><hr/> all fail.
        return blocks.contains(name) || noText.contains(name) || name == u"hr";
    };

    // The wrapper gives the reader a single root, so output with several top-level elements or
    // bare text still parses.
    QXmlStreamReader xml(QStringLiteral("<notice>") + reduced + QStringLiteral("</notice>"));
    xml.setEntityResolver(&entities);
    QStringList open;
    int tables = 0;
    int lists = 0;
    // Counts non-space characters and counts a surrogate pair once, by skipping its low half.
    qsizetype text = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Read before the token is handled, so for a start tag it is the enclosing element.
        const QString parent = open.isEmpty() ? QString() : open.last();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            if (open.isEmpty()) {
                open << name;
                // The first start element is the wrapper; pushing it unchecked keeps <notice> out
                // of the allow-list and makes it the parent of top-level content.
                continue;
            }
            if (!allowed.contains(name))
                return QStringLiteral("element <%1>").arg(name);
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                const QString attr = a.name().toString();
                if (!allowed[name].contains(attr))
                    return QStringLiteral("attribute %1 of <%2>").arg(attr, name);
                // Every attribute value of <a> must be "#"; since href is the only one allowed,
                // the link goes nowhere.
                if (name == u"a" && a.value() != u"#")
                    return QStringLiteral("a link that leads somewhere");
                // Each ";"-separated declaration is checked by its name before ":", e.g.
                // "color:red;font-family:x" fails on font-family.
                for (QStringView decl : a.value().split(u';', Qt::SkipEmptyParts))
                    if (attr == u"style" && !cssKept.contains(decl.first(decl.indexOf(u':')).toString()))
                        return QStringLiteral("CSS %1").arg(decl.toString());
            }
            // Checks every open ancestor, not just the parent, so <p><span><div> fails as well.
            for (const QString& o : open)
                if (blocks.contains(o) && isBlockLevel(name))
                    return QStringLiteral("<%1> inside <%2>").arg(name, o);
            if (name == u"li" && parent != u"ul" && parent != u"ol")
                return QStringLiteral("<li> in <%1>").arg(parent);
            if (name == u"tr" && parent != u"table")
                return QStringLiteral("<tr> in <%1>").arg(parent);
            if ((name == u"td" || name == u"th") && parent != u"tr")
                return QStringLiteral("<%1> in <%2>").arg(name, parent);
            // For example <ul><p> or <tr><span> fails, while rows, cells and items pass on to
            // their own parent checks above.
            if (noText.contains(parent) && name != u"tr" && name != u"td" && name != u"th" && name != u"li")
                return QStringLiteral("<%1> straight in <%2>").arg(name, parent);
            // The counter goes up as a table opens, so the table one deeper than kMaxTableDepth
            // fails.
            if (name == u"table" && ++tables > noticehtml::kMaxTableDepth)
                return QStringLiteral("tables nested deeper than %1").arg(noticehtml::kMaxTableDepth);
            if ((name == u"ul" || name == u"ol") && ++lists > noticehtml::kMaxListDepth)
                return QStringLiteral("lists nested deeper than %1").arg(noticehtml::kMaxListDepth);
            open << name;
        } else if (token == QXmlStreamReader::EndElement) {
            // The reader ensures that end tags match, so the top of the stack is the element being
            // closed.
            const QString name = open.takeLast();
            // Each bool converts to 1 or 0, so only closing a table or list lowers its counter.
            tables -= name == u"table";
            lists -= name == u"ul" || name == u"ol";
        } else if (token == QXmlStreamReader::Characters && !xml.isWhitespace()) {
            if (noText.contains(parent))
                return QStringLiteral("text straight in <%1>").arg(parent);
            for (QChar c : xml.text())
                text += c != u' ' && !c.isLowSurrogate();
        }
    }
    // Reached after a break in well-formedness stops the reader; the offset shows where in the
    // wrapped text it stopped.
    if (xml.hasError())
        return QStringLiteral("not well-formed: %1 at %2").arg(xml.errorString()).arg(xml.characterOffset());
    // The limit's characters and the "…" of a cut.
    if (text > noticehtml::kMaxTextLength + 1)
        return QStringLiteral("%1 characters of text").arg(text);
    // An empty string means that every check passed.
    return {};
}

} // namespace noticecheck
