#pragma once
// What the settings dialog exchanges with the service and the system, kept
// apart from its widgets: the shop's save log read into the grid's seven
// columns, the grid's model, and the start-with-the-system switch.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace savelog {

inline constexpr int kColumns = 7;

// Header texts; the last one names points in a point shop.
QStringList headers(bool pointShop);
// Column widths in pixels, in column order.
const std::array<int, kColumns>& columnWidths();

struct Row {
    std::array<QString, kColumns> cells;
};

struct Result {
    enum class Kind {
        NoReply, // the transport gave nothing back
        Refused, // "result" false; message is the reply's "msg"
        Listed, // "result" true; rows hold the list
        Unreadable, // malformed reply or missing field; message says why
    };
    Kind kind = Kind::NoReply;
    // The rows as the grid shows them. After a failure inside the list: the
    // rows read so far, the one being read with the cells read before it.
    std::vector<Row> rows;
    QString message;
};

// Reads the reply of the shop-wide log request (member id empty).
Result read(const QString& reply);

} // namespace savelog

// The save-log grid's data: one header row and at least one (empty) data row.
class SaveLogModel : public QAbstractTableModel {
public:
    explicit SaveLogModel(QObject* parent = nullptr);

    void setPointShop(bool pointShop);
    // Replaces the rows; no rows leaves one empty row under the header.
    void setRows(std::vector<savelog::Row> rows);
    const std::vector<savelog::Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<savelog::Row> m_rows;
    QStringList m_headers;
};

// Registers the program to start with the system (its full path, logged) or
// empties the entry when `on` is false. Failures are ignored: the choice is
// still kept in setting.ini.
void SetAutoRun(bool on);
