#pragma once
// What the member panel of both counter screens checks, reads and lays out,
// without any widget: the search check, the reading of the member search
// answer into grid rows, and the stamp and point columns as data (widths,
// headers, which column does what, the memo merge span and height rules).
#include "base/Records.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <nlohmann/json.hpp>
#include <optional>

namespace memberpanel {

inline const QString kSearchRefusal = QStringLiteral("검색 할 번호를 정확히 입력하세요.");
inline const QString kNoResult = QStringLiteral("검색 결과가 없습니다.");
inline const QString kLayoutError = QStringLiteral("오류가 발생했습니다. 잠시 후 다시 시도하세요.");
inline const QString kMemoSaved = QStringLiteral("저장되었습니다.");
inline const QString kHint = QStringLiteral("※ 휴대폰번호 뒤 4자리로 검색가능");
// Row heights of the grid.
constexpr int kRowHeight = 32;
constexpr int kLongMemoRowHeight = 48;
// A memo saved through the popup makes its row tall beyond this length, on
// either screen.
constexpr int kSavedMemoLimit = 56;

// The grid of one screen. Columns past the visible ones only carry data.
struct Layout {
    QStringList headers; // visible columns, "\r" breaks a line
    QVector<int> widths;
    int gridWidth = 0;
    bool stamp = false; // stamps "n/m", the total column, the benefit column
    bool multiLine = false; // headers break at "\r"; the phone cell always does
    int historyColumn = 0; // underlined; a click shows the history
    int saveUseColumn = 0;
    int benefitColumn = -1; // none on the point screen
    int memoEditColumn = 0; // the memo row's edit image
    int lastDrawnColumn = 0; // columns 1..this are drawn on one line by the screen
    int phoneColumn = 0; // hidden: the phone as received, "memo" on a memo row
    int idColumn = 0; // hidden: the member's id
    int mergeSpan = 0; // memo cell merged over the first N columns
    int longMemo = 0; // a longer memo makes a 48 px row when the grid is filled
    int wrapMemo = 0; // a memo this long or longer is drawn wrapped
    int columnCount() const { return idColumn + 1; }
    int visibleColumns() const { return int(headers.size()); }
};
const Layout& StampLayout();
const Layout& PointLayout();

// The search box holds at least 4 characters.
bool SearchAccepted(const QString& text);
// "총 : " followed by the count; "총 : " alone for a cleared grid (count < 0).
QString CountLabel(int count);

// One member: its member row and its memo row.
struct Member {
    QString first; // "O / " or "X / ", "\r", the formatted phone
    QString level; // name or "-"
    QString card; // stamps "n/m" or points; "/" without a card
    QString total; // total saves (stamp screen)
    bool benefit = false; // a usable benefit: "-" and the use image
    QString phone; // as received
    QString id; // member.dbid
    QString memo; // without line breaks
    int memoHeight = kRowHeight;
};

// What a search answer holds.
struct Search {
    enum Kind {
        NoReply, // no answer (transport failure or GraphQL error)
        Listed, // `edges` read; `count` entries
        Unreadable, // no "edges" list
    };
    Kind kind = NoReply;
    int count = 0;
    nlohmann::json edges;
    QString error;
};
Search ReadSearch(std::optional<nlohmann::json> answer);

// The grid rows of a list of edges, in order. Throws jsonread::Error for an
// entry that cannot be laid out (a missing member, a value of the wrong type).
QVector<Member> ReadMembers(const nlohmann::json& edges, const Layout& layout);

// Height of a memo row for `memo` when it is longer than `limit` characters.
int MemoRowHeight(const QString& memo, int limit);

} // namespace memberpanel
