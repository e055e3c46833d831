/*
 * Shows a member search area: a hint, a framed search entry with a search button, a count label
 * and a grid of found members. The grid is a Qt model and view: TMemberGridModel holds the members
 * as two rows each (an even member row, then an odd memo row), MemberGridView takes row heights
 * from the model, and MemberGridDelegate paints every cell. The panel fills the grid with
 * fillMembers, empties it with Clear_membergrid and changes one memo with setMemo, and passes
 * search-button clicks on as searchClicked and grid clicks as cellClicked(row, column). The model
 * and the delegate both read the panel's m_layout by reference.
 */
#include "MemberPanel.h"

#include "ui/skin/Skin.h"
#include "ui/widgets/CellText.h"
#include "ui/widgets/PictureButton.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>

using memberpanel::Member;

namespace {

// Background of the memo text cell (column 0 of a memo row); every other cell is painted white.
const QColor kMemoGround(0xF5, 0xF5, 0xF5);

} // namespace

// The grid's rows: a member row and a memo row per member, or one empty row.
// Heights come from the rows themselves, so filling and scrolling never walk
// every row through the view.
class TMemberGridModel : public QAbstractTableModel {
public:
    TMemberGridModel(const memberpanel::Layout& layout, QObject* parent)
        : QAbstractTableModel(parent)
        , m_layout(layout)
    {
    }

    // Member i owns rows 2*i and 2*i+1, so any row maps back to its member as row / 2.
    QVector<Member> members;
    // Set once by the panel's constructor, before the view is attached.
    QPixmap saveUse, useBenefit, editMemo;

    // The reset brackets make the view drop and re-read every row, so the panel must lay the spans
    // and heights out again afterwards.
    void reset(QVector<Member> rows)
    {
        beginResetModel();
        members = std::move(rows);
        endResetModel();
    }

    // Three members give six rows; no members still give one row, so the grid shows one blank
    // line. A valid parent gets 0 because the table is flat.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : qMax(1, int(members.size()) * 2);
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_layout.columnCount();
    }

    // Row 5 is the memo row of member 2 and takes its memoHeight; member rows, the blank row and
    // rows out of range take kRowHeight.
    int height(int row) const
    {
        if (members.isEmpty() || row < 0 || row >= members.size() * 2)
            return memberpanel::kRowHeight;
        return row % 2 ? members.at(row / 2).memoHeight : memberpanel::kRowHeight;
    }

    // Tests run in order and the first match wins, so a layout whose benefit, phone or id column
    // is 3 in a stamp grid shows the total there. Memo rows carry only the memo, the "memo" mark
    // in the phone column and the id.
    QString text(int row, int column) const
    {
        if (members.isEmpty() || row < 0 || row >= members.size() * 2)
            return {};
        const Member& m = members.at(row / 2);
        if (row % 2) {
            if (column == 0)
                return m.memo;
            if (column == m_layout.phoneColumn)
                return QStringLiteral("memo");
            if (column == m_layout.idColumn)
                return m.id;
            return {};
        }
        if (column == 0)
            return m.first;
        if (column == 1)
            return m.level;
        if (column == 2)
            return m.card;
        if (m_layout.stamp && column == 3)
            return m.total;
        if (column == m_layout.benefitColumn)
            return m.benefit ? QStringLiteral("-") : QString();
        if (column == m_layout.phoneColumn)
            return m.phone;
        if (column == m_layout.idColumn)
            return m.id;
        return {};
    }

    // Member rows show saveUse in its column and useBenefit only for a member with a benefit; memo
    // rows show editMemo only in memoEditColumn.
    QPixmap picture(int row, int column) const
    {
        if (members.isEmpty() || row >= members.size() * 2)
            return {};
        if (row % 2)
            return column == m_layout.memoEditColumn ? editMemo : QPixmap();
        if (column == m_layout.saveUseColumn)
            return saveUse;
        if (column == m_layout.benefitColumn && members.at(row / 2).benefit)
            return useBenefit;
        return {};
    }

    // Member rows (even) and rows out of range are ignored. The header signal tells the view that
    // this row's size hint, taken from headerData, has changed.
    void setMemo(int row, const QString& memo, int height)
    {
        if (members.isEmpty() || row < 0 || row >= members.size() * 2 || row % 2 == 0)
            return;
        Member& m = members[row / 2];
        m.memo = memo;
        m.memoHeight = height;
        Q_EMIT dataChanged(index(row, 0), index(row, 0));
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    }

    // "\r" breaks a line in a multi-line grid; the point grid's headers show
    // a blank (the first column's cells are drawn on two lines by the delegate).
    QString shown(const QString& text) const
    {
        // The copy is needed because QString::replace changes the string it is called on.
        QString out = text;
        return out.replace(QLatin1Char('\r'), m_layout.multiLine ? QLatin1Char('\n') : QLatin1Char(' '));
    }

    // Only the display text is given; fonts, colours and pictures come from the delegate.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return shown(text(index.row(), index.column()));
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Height is given through the vertical header's size hint, which the ResizeToContents mode
        // reads.
        if (orientation == Qt::Vertical)
            return role == Qt::SizeHintRole ? QVariant(QSize(0, height(section))) : QVariant();
        // value() gives an empty header for a section past the end of the header list.
        if (role == Qt::DisplayRole)
            return shown(m_layout.headers.value(section));
        return {};
    }

private:
    // A reference, so the layout must outlive the model.
    const memberpanel::Layout& m_layout;
};

namespace {

// Row heights straight from the model (the grid never measures its cells).
class MemberGridView : public QTableView {
public:
    using QTableView::QTableView;
    // Set by the panel before the model is attached; while null, every row takes kRowHeight.
    TMemberGridModel* grid = nullptr;
    // ResizeToContents would otherwise measure every cell of the row; here the height is looked up
    // in constant time.
    int sizeHintForRow(int row) const override { return grid ? grid->height(row) : memberpanel::kRowHeight; }
};

// grid_memberDrawCell: every cell of the grid, the screen's rules first.
class MemberGridDelegate : public QStyledItemDelegate {
public:
    MemberGridDelegate(const memberpanel::Layout& layout, const TMemberGridModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_layout(layout)
        , m_model(model)
    {
    }

    // Fills the ground, picks the font, draws the content and then the row's bottom line, all
    // inside save and restore so the painter is left as it came.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        const QRect r = option.rect;
        const bool memoRow = row % 2 == 1;
        p->save();
        p->fillRect(r, memoRow && column == 0 ? kMemoGround : QColor(Qt::white));
        QFont font = option.font;
        // Only on member rows; the memo row's cell in that column keeps a plain font.
        if (!memoRow && column == m_layout.historyColumn)
            font.setUnderline(true);
        p->setPen(skin::textDark());
        // The raw text keeps its "\r" breaks, unlike index.data(), so each branch below can decide
        // how to break it.
        const QString raw = m_model->text(row, column);
        // The memo text is drawn at 8 points across the cell spanned from column 0.
        if (memoRow && column == 0) {
            font.setPointSize(8);
            p->setFont(font);
            drawMemo(p, r, raw, font);
        } else {
            p->setFont(font);
            const QPixmap pm = m_model->picture(row, column);
            // A picture is centred in the cell, one pixel right and down of the exact centre, and
            // replaces any text.
            if (!pm.isNull()) {
                p->drawPixmap(
                    QRect(QPoint(r.center().x() - pm.width() / 2 + 1, r.center().y() - pm.height() / 2 + 1),
                        pm.size()),
                    pm);
            } else if (column == 0) {
                // "O / " over the number on both screens; the number is never cut.
                celltext::drawLines(p, r, raw.split(QLatin1Char('\r')), font);
            } else if (column >= 1 && column <= m_layout.lastDrawnColumn) {
                // Drawn by the screen: on one line.
                const QString one = QString(raw).replace(QLatin1Char('\r'), QLatin1Char(' '));
                // Cut with an ellipsis to leave 2 px spare in the cell width.
                p->drawText(r, Qt::AlignCenter | Qt::TextSingleLine,
                    QFontMetrics(font).elidedText(one, Qt::ElideRight, r.width() - 2));
            } else {
                // Remaining columns draw the display text, whose "\r" the model has already turned
                // into a line break or a space.
                p->drawText(r, Qt::AlignCenter, index.data().toString());
            }
        }
        // Lines between rows only.
        p->setPen(skin::gridLine());
        // The grid's own lines are turned off, so this bottom edge is the only line between rows.
        p->drawLine(r.bottomLeft(), r.bottomRight());
        p->restore();
    }

private:
    // A long memo wraps at words from 2 px inside the cell and ends in an
    // ellipsis when it does not fit; a short one stays on one line.
    void drawMemo(QPainter* p, const QRect& cell, const QString& memo, const QFont& font) const
    {
        const QFontMetrics fm(font);
        // The length is counted in code points, so a character outside the BMP counts once; below
        // wrapMemo the memo stays on one line, cut to the cell width less 4 px.
        if (memo.toUcs4().size() < m_layout.wrapMemo) {
            p->drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                fm.elidedText(memo, Qt::ElideRight, cell.width() - 4));
            return;
        }
        const QRect area = cell.adjusted(2, 2, -2, -2);
        // An area 40 px high with a line spacing of 13 px allows 3 lines; an area lower than one
        // line still allows 1.
        const int maxLines = qMax(1, area.height() / fm.lineSpacing());
        QTextLayout layout(memo, font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(wrap);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            // The last allowed line takes all the remaining text from its start and cuts it with
            // an ellipsis, so nothing past it is laid out.
            if (lines.size() == maxLines - 1) {
                lines << fm.elidedText(memo.mid(line.textStart()), Qt::ElideRight, area.width());
                break;
            }
            lines << memo.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        const int height = int(lines.size()) * fm.lineSpacing();
        // The lines are centred in the area; when they are taller than the area they start at its
        // top.
        int y = area.top() + qMax(0, (area.height() - height) / 2);
        for (const QString& l : std::as_const(lines)) {
            // Trimming drops the spaces left at the word-wrap points.
            p->drawText(QRect(area.left(), y, area.width(), fm.lineSpacing()),
                Qt::AlignLeft | Qt::AlignVCenter, l.trimmed());
            y += fm.lineSpacing();
        }
    }

    const memberpanel::Layout& m_layout;
    const TMemberGridModel* m_model;
};

} // namespace

TMemberPanel::TMemberPanel(const memberpanel::Layout& layout, const QPixmap& saveUse,
    const QPixmap& useBenefit, const QPixmap& editMemo, QWidget* parent)
    : QFrame(parent)
    , m_layout(layout)
{
    setObjectName(QStringLiteral("Panel_Member"));
    // The panel has a fixed size of 366 by 413; every child below is placed by absolute
    // coordinates inside it.
    setGeometry(0, 0, 366, 413);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QFrame#Panel_Member { background: white; }"));

    lb_hint = new QLabel(memberpanel::kHint, this);
    lb_hint->setObjectName(QStringLiteral("lb_hint"));
    lb_hint->setFont(skin::captionFont(12));
    lb_hint->setStyleSheet(QStringLiteral("color: %1;").arg(skin::textDark().name()));
    lb_hint->setGeometry(17, 17, 300, 16);

    // Image7 is the entry's frame; the entry lies inside its 209 by 50 bounds, inset 9 px left and
    // 8 px top.
    Image7 = makeImageButton(
        this, skin::entryFrame(QSize(209, 50), false), skin::entryFrame(QSize(209, 50), true), 17, 39);
    Image7->setObjectName(QStringLiteral("Image7"));
    edit_findmember = new QLineEdit(this);
    edit_findmember->setObjectName(QStringLiteral("edit_findmember"));
    edit_findmember->setGeometry(26, 47, 189, 32);
    edit_findmember->setFrame(false);
    edit_findmember->setAlignment(Qt::AlignCenter);
    edit_findmember->setFont(skin::entryFont(24, true));
    edit_findmember->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                                       .arg(skin::textDark().name()));
    btn_search = makeImageButton(this,
        skin::button(QSize(68, 50), QStringLiteral("검색"), skin::ButtonKind::Dark, 18),
        skin::button(QSize(68, 50), QStringLiteral("검색"), skin::ButtonKind::Confirm, 18), 234, 39);
    btn_search->setObjectName(QStringLiteral("btn_search"));
    btn_search->setCursor(Qt::PointingHandCursor);
    Image8 = new QLabel(this);
    Image8->setObjectName(QStringLiteral("Image8"));
    Image8->setPixmap(skin::separator(330));
    Image8->setGeometry(16, 105, 330, 1);
    // -1 is the same count that Clear_membergrid shows.
    lb_findcount = new QLabel(memberpanel::CountLabel(-1), this);
    lb_findcount->setObjectName(QStringLiteral("lb_findcount"));
    lb_findcount->setFont(skin::captionFont(13, true));
    lb_findcount->setStyleSheet(QStringLiteral("color: %1;").arg(skin::textDark().name()));
    lb_findcount->setGeometry(17, 123, 200, 18);

    m_model = new TMemberGridModel(m_layout, this);
    m_model->saveUse = saveUse;
    m_model->useBenefit = useBenefit;
    m_model->editMemo = editMemo;
    auto* view = new MemberGridView(this);
    // Set before setModel, so the first layout already finds the model's heights.
    view->grid = m_model;
    grid_member = view;
    grid_member->setObjectName(QStringLiteral("grid_member"));
    grid_member->setModel(m_model);
    grid_member->setGeometry(14, 148, m_layout.gridWidth, 237);
    // Parented to the grid, so it is deleted with it.
    grid_member->setItemDelegate(new MemberGridDelegate(m_layout, m_model, grid_member));
    grid_member->setFont(skin::captionFont(12));
    grid_member->horizontalHeader()->setFont(skin::captionFont(11, true));
    grid_member->horizontalHeader()->setFixedHeight(memberpanel::kRowHeight);
    grid_member->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid_member->horizontalHeader()->setHighlightSections(false);
    grid_member->verticalHeader()->hide();
    // A minimum of 1 px lets memo rows lower than Qt's default minimum keep their own height.
    grid_member->verticalHeader()->setMinimumSectionSize(1);
    grid_member->verticalHeader()->setDefaultSectionSize(memberpanel::kRowHeight);
    // Heights come from sizeHintForRow and the model's header size hints, never from fixed
    // sections.
    grid_member->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int c = 0; c < m_layout.widths.size(); ++c)
        grid_member->setColumnWidth(c, m_layout.widths.at(c));
    // Columns from visibleColumns() on stay in the model, and cell() can read them, but they are
    // not shown.
    for (int c = m_layout.visibleColumns(); c < m_layout.columnCount(); ++c)
        grid_member->setColumnHidden(c, true);
    grid_member->setShowGrid(false);
    // With no selection, editing or focus, the grid reacts to the user only through cellClicked.
    grid_member->setSelectionMode(QAbstractItemView::NoSelection);
    grid_member->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_member->setFocusPolicy(Qt::NoFocus);
    grid_member->setWordWrap(m_layout.multiLine);
    grid_member->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_member->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_member->setStyleSheet(
        QStringLiteral("QTableView { border: 1px solid %1; background: white; }"
                       "QHeaderView::section { background: white; color: %2; border: none; "
                       "border-right: 1px solid %1; border-bottom: 1px solid %1; }")
            .arg(skin::gridLine().name(), skin::textDark().name()));

    connect(btn_search, &TNimboImgButtom::clicked, this, &TMemberPanel::searchClicked);
    // The row is the model row, so the receiver tells a memo row by an odd number and gets the
    // member as row / 2.
    connect(grid_member, &QTableView::clicked, this,
        [this](const QModelIndex& index) { Q_EMIT cellClicked(index.row(), index.column()); });
    // Starts the grid in its empty state, with the count label showing the same text as -1.
    Clear_membergrid();
}

// The count label is always reset, but the model is reset only when the grid holds rows;
// fillMembers clears the flag, so the next clear empties the grid again.
void TMemberPanel::Clear_membergrid()
{
    showCount(-1);
    if (m_cleared)
        return;
    fillMembers({});
    m_cleared = true;
}

void TMemberPanel::showCount(int count) { lb_findcount->setText(memberpanel::CountLabel(count)); }

void TMemberPanel::fillMembers(QVector<Member> members)
{
    m_cleared = false;
    // Spans are cleared first so that spans laid over the old memo rows do not stay on the new
    // rows.
    grid_member->clearSpans();
    m_model->reset(std::move(members));
    const int n = int(m_model->members.size());
    for (int i = 0; i < n; ++i)
        grid_member->setSpan(2 * i + 1, 0, 1, m_layout.mergeSpan);
    // Heights are recomputed from the model after the reset; scrolling to the top then starts the
    // new result at its first member.
    grid_member->verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
    grid_member->scrollToTop();
}

// Counts the one blank row when the grid is empty.
int TMemberPanel::rowCount() const { return m_model->rowCount(); }

// Gives the model's raw text, with "\r" breaks kept.
QString TMemberPanel::cell(int row, int column) const { return m_model->text(row, column); }

// The height comes from the view, so it is the height laid out after the last resize.
int TMemberPanel::rowHeight(int row) const { return grid_member->rowHeight(row); }

void TMemberPanel::setMemo(int row, const QString& memo, int height)
{
    m_model->setMemo(row, memo, height);
    // Re-lays the heights so the memo row's new height takes effect at once.
    grid_member->verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
}
