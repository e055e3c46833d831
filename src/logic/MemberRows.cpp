/*
 * Builds each screen's column layout once and turns a member search answer into grid rows.
 * ReadSearch moves the "edges" array out of the answer and records its size. ReadMembers then
 * walks those edges in order and builds one Member per node. The layout's stamp flag decides
 * whether the "n/m" card, total and benefit are read, and its longMemo sets the memo row height. A
 * missing member or a wrong-typed value throws jsonread::Error, which fails the whole list rather
 * than skipping the entry.
 */
#include "MemberRows.h"

#include "base/JsonRead.h"
#include "base/TextHelpers.h"

namespace memberpanel {

namespace {

    // A JSON null and the text "null" both mean "not there".
    bool present(const nlohmann::json& object, std::string_view name)
    {
        // A member missing altogether throws instead of returning false; only a JSON null or the
        // text "null" counts as absent.
        const nlohmann::json* value = jsonread::find(object, name);
        if (!value)
            throw jsonread::Error("member \"" + std::string(name) + "\" missing");
        return !value->is_null() && !(value->is_string() && value->get_ref<const std::string&>() == "null");
    }

    // Counts code points, not UTF-16 units, so a character outside the BMP counts once in the memo
    // length check.
    qsizetype characters(const QString& text) { return text.toUcs4().size(); }

} // namespace

const Layout& StampLayout()
{
    // The lambda runs on the first call only; function-local static initialisation is thread-safe,
    // and every call returns the same object.
    static const Layout layout = [] {
        Layout l;
        l.headers
            = { QStringLiteral("앱/\r휴대폰"), QStringLiteral("회원\r등급"), QStringLiteral("현재\r카드"),
                  QStringLiteral("총\r적립수"), QStringLiteral("적립/\r차감"), QStringLiteral("혜택\r사용") };
        l.widths = { 84, 66, 40, 42, 56, 35 };
        l.gridWidth = 342;
        l.stamp = true;
        l.multiLine = true;
        l.historyColumn = 3;
        l.saveUseColumn = 4;
        l.benefitColumn = 5;
        l.memoEditColumn = 5;
        l.lastDrawnColumn = 3;
        // The six headers take columns 0-5; the hidden phone and id follow at 6 and 7, so
        // columnCount() is 8.
        l.phoneColumn = 6;
        l.idColumn = 7;
        l.mergeSpan = 5;
        l.longMemo = 68;
        l.wrapMemo = 32;
        return l;
    }();
    return layout;
}

const Layout& PointLayout()
{
    static const Layout layout = [] {
        Layout l;
        l.headers = { QStringLiteral("앱/\r휴대폰"), QStringLiteral("회원\r등급"),
            QStringLiteral("현재\r포인트"), QStringLiteral("적립/\r차감") };
        l.widths = { 99, 85, 73, 64 };
        l.gridWidth = 340;
        l.stamp = false;
        l.multiLine = false;
        l.historyColumn = 2;
        l.saveUseColumn = 3;
        // With stamp false, ReadMembers leaves total empty and benefit false, so no benefit column
        // is needed.
        l.benefitColumn = -1;
        l.memoEditColumn = 3;
        l.lastDrawnColumn = 2;
        l.phoneColumn = 4;
        // Four visible columns 0-3, then the hidden phone at 4 and id at 5: columnCount() is 6.
        l.idColumn = 5;
        l.mergeSpan = 3;
        l.longMemo = 56;
        l.wrapMemo = 28;
        return l;
    }();
    return layout;
}

// Counts UTF-16 units: "1234" passes, "123" is refused.
bool SearchAccepted(const QString& text) { return text.size() >= 4; }

QString CountLabel(int count)
{
    // A negative count leaves the label without a number; zero shows "0".
    return QStringLiteral("총 : ") + (count < 0 ? QString() : QString::number(count));
}

Search ReadSearch(std::optional<nlohmann::json> answer)
{
    Search s;
    // No answer leaves kind NoReply, count 0 and edges null.
    if (!answer)
        return s;
    // The answer is this function's own: its list is moved, not copied.
    nlohmann::json* edges = jsonread::find(*answer, "edges");
    if (!edges || !edges->is_array()) {
        s.kind = Search::Unreadable;
        s.error = QStringLiteral("no \"edges\" list");
        return s;
    }
    s.kind = Search::Listed;
    // The size is read before the move, since the moved-from value no longer holds the list.
    s.count = int(edges->size());
    s.edges = std::move(*edges);
    return s;
}

int MemoRowHeight(const QString& memo, int limit)
{
    // With limit 68, a 69-character memo gives 48 and a 68-character one gives 32.
    return characters(memo) > limit ? kLongMemoRowHeight : kRowHeight;
}

QVector<Member> ReadMembers(const nlohmann::json& edges, const Layout& layout)
{
    QVector<Member> out;
    out.reserve(qsizetype(edges.size()));
    for (const nlohmann::json& edge : edges) {
        const nlohmann::json& node = jsonread::member(edge, "node");
        // One entry whose node is not an object fails the whole list.
        if (!node.is_object())
            throw jsonread::Error("\"node\" is not an object");
        Member m;
        const QString phone = jsonread::text(node, "phone");
        // memberAuth "1" gives "O / ", any other text "X / "; the "\r" puts the formatted phone on
        // the cell's second line.
        m.first = (jsonread::text(node, "memberAuth") == QStringLiteral("1") ? QStringLiteral("O / ")
                                                                             : QStringLiteral("X / "))
            + QLatin1Char('\r') + FormatPhone(phone);
        m.level = present(node, "level") ? jsonread::text(node, "level") : QStringLiteral("-");
        // "/" stays when lastCard is absent or null.
        m.card = QStringLiteral("/");
        if (present(node, "lastCard")) {
            const nlohmann::json& last = jsonread::member(node, "lastCard");
            // On the stamp layout a count of "3" and a card count of "10" give "3/10"; the point
            // layout keeps the count alone.
            m.card = jsonread::text(last, "count");
            if (layout.stamp)
                m.card += QLatin1Char('/') + jsonread::text(jsonread::member(last, "card"), "count");
        }
        if (layout.stamp) {
            m.total = jsonread::text(node, "totalSave");
            m.benefit = jsonread::flag(node, "isBenefit");
        }
        m.phone = phone;
        m.id = jsonread::text(jsonread::member(node, "member"), "dbid");
        // A member without a memo shows an empty memo row, not "null".
        m.memo = present(node, "memo") ? RemoveLineBreaks(jsonread::text(node, "memo")) : QString();
        // Uses the layout's own limit (68 stamp, 56 point), not kSavedMemoLimit.
        m.memoHeight = MemoRowHeight(m.memo, layout.longMemo);
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace memberpanel
