/*
 * Turns the shop-wide save-log reply into rows of seven display texts and serves them to a grid
 * through a table model; it also switches starting with the system on or off. read() builds a
 * Result whose rows the caller hands to SaveLogModel::setRows, while setPointShop changes only the
 * header texts. The model always reports at least one row, so with no data the grid shows one row
 * of empty cells under the header.
 */
#include "SaveLog.h"

#include "base/ErrorManager.h"
#include "base/JsonRead.h"
#include "base/LoginInfo.h"
#include "base/SystemInfo.h"
#include "base/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>

namespace savelog {

QStringList headers(bool pointShop)
{
    return { QStringLiteral("적립시간"), QStringLiteral("적립자"), QStringLiteral("적립자상세"),
        QStringLiteral("휴대폰번호"), QStringLiteral("구분"), QStringLiteral("상세"),
        pointShop ? QStringLiteral("포인트") : QStringLiteral("적립수") };
}

// The widths live in one static array and are returned by reference, one entry per column as
// kColumns counts them.
const std::array<int, kColumns>& columnWidths()
{
    static const std::array<int, kColumns> widths = { 122, 92, 90, 92, 42, 68, 64 };
    return widths;
}

Result read(const QString& reply)
{
    Result result;
    // An empty reply leaves the kind at NoReply with no rows and no message.
    if (reply.isEmpty())
        return result;
    try {
        const nlohmann::json object = jsonread::parseObject(reply);
        // A refused reply returns before "list" is looked at, so a refusal never carries rows.
        if (!jsonread::flag(object, "result")) {
            result.kind = Result::Kind::Refused;
            result.message = jsonread::text(object, "msg");
            return result;
        }
        const nlohmann::json& list = jsonread::member(object, "list");
        // The throw lands in the catch below and becomes Unreadable, like any failure inside
        // jsonread.
        if (!list.is_array())
            throw jsonread::Error("\"list\" is not an array");
        result.rows.reserve(list.size());
        for (const nlohmann::json& item : list) {
            // The row shows each cell as soon as it is read, as the grid would.
            auto& cells = result.rows.emplace_back().cells;
            cells[0] = jsonread::text(item, "save_time");
            cells[1] = jsonread::text(item, "login_id");
            cells[2] = jsonread::text(item, "staff");
            cells[3] = FormatPhone(jsonread::text(item, "member_phone"));
            cells[4] = jsonread::text(item, "content");
            const QString memo = jsonread::text(item, "memo");
            // A true "is_term" puts "(예)" in front of the memo, e.g. memo "abc" shows as "(예)abc".
            cells[5] = jsonread::flag(item, "is_term") ? QStringLiteral("(예)") + memo : memo;
            cells[6] = jsonread::text(item, "point");
        }
        result.kind = Result::Kind::Listed;
    } catch (const std::exception& e) {
        result.kind = Result::Kind::Unreadable;
        result.message = QString::fromUtf8(e.what());
    }
    return result;
}

} // namespace savelog

SaveLogModel::SaveLogModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_headers(savelog::headers(false))
{
}

void SaveLogModel::setPointShop(bool pointShop)
{
    m_headers = savelog::headers(pointShop);
    // The number of columns never changes, so announcing new header data over columns 0 to 6 is
    // enough and no reset is needed.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, savelog::kColumns - 1);
}

void SaveLogModel::setRows(std::vector<savelog::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int SaveLogModel::rowCount(const QModelIndex& parent) const
{
    // With no rows this reports one, e.g. an empty vector gives 1; data() answers that row only
    // with its alignment.
    return parent.isValid() ? 0 : qMax(1, int(m_rows.size()));
}

int SaveLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : savelog::kColumns;
}

QVariant SaveLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Alignment is answered before the row check, so the empty placeholder row is centred too.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole || size_t(index.row()) >= m_rows.size())
        return {};
    return m_rows[size_t(index.row())].cells[size_t(index.column())];
}

QVariant SaveLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the seven columns get no data in any role.
    if (orientation != Qt::Horizontal || section < 0 || section >= savelog::kColumns)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    return m_headers.at(section);
}

void SetAutoRun(bool on)
{
    if (!on) {
        // Turning off writes an empty value under the entry's name rather than a path, and nothing
        // is logged.
        WriteRunValue(kRunValueName, QString());
        return;
    }
    const QString path = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    WriteLog(QStringLiteral("[SetAutoRun] ") + path);
    WriteRunValue(kRunValueName, path);
}
