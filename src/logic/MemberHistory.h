#pragma once
// What the memo and history popup shows, without any widget: the history
// rows read from the service's log list, the counter of a memo box and the
// saved memo text.
#include <QString>
#include <QStringList>
#include <QVector>
#include <nlohmann/json.hpp>

namespace memberlog {

constexpr int kMemoLimit = 100;

struct Row {
    QString date; // "time_create"
    QString kind; // "content"
    QString amount; // "point2"
    bool deduction = false; // the amount holds "-": the row is drawn in red
};

struct History {
    QString phoneLine; // "(" + formatted phone of the first entry + ")"
    QVector<Row> rows; // in the service's order
};

// Reads the "list" of a log reply. An empty list is a member without
// history: no rows and no phone line. Throws jsonread::Error when it is not a
// list or when an entry lacks one of its members; the caller shows its own
// message then.
History ReadHistory(const nlohmann::json& list);
// A date as the history column shows it: the day over the time of day
// ("2024-11-20 08:55:12" gives "2024-11-20" and "08:55:12"); one line when
// there is no time.
QStringList DateLines(const QString& date);

// Header of the amount column: "포인트" in a point shop, "스탬프 수" otherwise.
QString AmountHeader(bool pointShop);
// "(n/100)".
QString MemoCounter(int length);
// The text a memo box saves: without leading and trailing blanks.
QString SavedMemo(const QString& typed);

} // namespace memberlog
