/*
 * Turns the service's log list into rows for the history popup and supplies the popup's small
 * texts; every member is read through jsonread, so one malformed entry aborts the whole read by
 * exception.
 */
#include "MemberHistory.h"

#include "base/JsonRead.h"
#include "base/TextHelpers.h"

namespace memberlog {

History ReadHistory(const nlohmann::json& list)
{
    if (!list.is_array())
        throw jsonread::Error("the history is not a list");
    History h;
    if (list.empty())
        return h; // a member without history yet: nothing to show, no phone to read
    // Only the first entry's phone is read; member_phone of later entries is ignored.
    h.phoneLine = QStringLiteral("(%1)").arg(FormatPhone(jsonread::text(list.front(), "member_phone")));
    h.rows.reserve(qsizetype(list.size()));
    for (const nlohmann::json& entry : list) {
        Row r;
        r.date = jsonread::text(entry, "time_create");
        r.kind = jsonread::text(entry, "content");
        r.amount = jsonread::text(entry, "point2");
        // Any dash counts, so "-300" marks a deduction.
        r.deduction = r.amount.contains(QLatin1Char('-'));
        h.rows.append(r);
    }
    return h;
}

QStringList DateLines(const QString& date)
{
    const QString trimmed = date.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return { trimmed };
    // Blanks after the first space are trimmed off the time part.
    return { trimmed.left(blank), trimmed.mid(blank + 1).trimmed() };
}

QString AmountHeader(bool pointShop)
{
    return pointShop ? QStringLiteral("포인트") : QStringLiteral("스탬프 수");
}

QString MemoCounter(int length) { return QStringLiteral("(%1/%2)").arg(length).arg(kMemoLimit); }

QString SavedMemo(const QString& typed) { return typed.trimmed(); }

} // namespace memberlog
