/*
 * Builds the popup's three panels (history, option memo and member memo) as siblings inside one
 * dialog, each hidden until a PopupView_ method shows it. showPanel then sizes the dialog to that
 * panel and centres it over the owner. The history grid is filled from memberlog::ReadHistory and
 * painted through LogDelegate, which asks grid_memlogDrawCell first and falls back to standard
 * painting. The memo boxes are cut at memberlog::kMemoLimit by memoChanged, and the dialog's event
 * filter swallows Enter in them. A "저장" button stores memberlog::SavedMemo of the text in
 * save_option_memo or save_member_memo and ends with ResultOk. A cross or "취소" ends with
 * ResultClose and leaves the field as the PopupView_ call set it.
 */
#include "MemoPopup.h"

#include "base/LoginInfo.h"
#include "logic/MemberHistory.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/CellText.h"
#include "ui/widgets/PictureButton.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

// Width shared by all three panels; because showPanel fixes the dialog to the shown panel's size,
// the dialog takes this width whenever a panel is shown.
constexpr int kPanelWidth = 263;
// Default height of a history row; a row whose date splits into two lines grows to the larger of
// this and two line spacings plus 4.
constexpr int kLogRowHeight = 22;

// Hands every cell to the popup first; cells it does not draw are drawn as usual.
class LogDelegate : public QStyledItemDelegate {
public:
    // The popup is only pointed to, not owned; the delegate itself is parented to the grid and
    // goes with it.
    LogDelegate(const TFm_Popup* popup, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_popup(popup)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // True means the popup painted the whole cell itself; on false the standard delegate
        // paints the item as usual.
        if (!m_popup->grid_memlogDrawCell(painter, option, index))
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const TFm_Popup* m_popup;
};

// Custom item role set to true on every cell of a deduction row; grid_memlogDrawCell reads it to
// paint the text red. UserRole + 1 stays clear of Qt's own roles.
constexpr int kDeductionRole = Qt::UserRole + 1;

// A panel of the popup named `name`: its title band (a picture button, so
// that a press on it drags the window) and its close cross.
QWidget* makePanel(QWidget* popup, WindowDrag& drag, const QString& name, int height, const QString& title,
    int crossX, TNimboImgButtom** cross, const QString& crossName)
{
    // Every panel is a child of the popup at its top-left corner, so the dialog fitted to one
    // panel shows exactly that panel.
    auto* panel = new QFrame(popup);
    panel->setObjectName(name);
    panel->setGeometry(0, 0, kPanelWidth, height);
    panel->setFrameShape(QFrame::Box);
    // Only the panel itself carries the border (its labels are frames too).
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; }")
                             .arg(name, skin::keyBorder().name()));
    // The title band is a picture 258 pixels wide, filled with the skin's title colour and
    // carrying the title painted at (10, 11).
    QPixmap band(258, skin::kSmallTitleHeight);
    band.fill(skin::smallTitle());
    {
        // The painter lives in its own scope, so painting on the band has ended before the picture
        // is handed to makeImageButton.
        QPainter p(&band);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        const QFont f = skin::captionFont(17, true);
        p.setFont(f);
        p.drawText(QRect(10, 11, 200, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    // The same picture is given for both states, so a press on the band does not change its look.
    TNimboImgButtom* bar = makeImageButton(panel, band, band, 0, 0);
    // Registering the band with the shared WindowDrag lets a press and move on it drag the whole
    // dialog.
    drag.attach(bar);
    *cross = makeImageButton(panel, skin::closeCross(), skin::closeCross(), crossX, 8);
    (*cross)->setObjectName(crossName);
    (*cross)->setCursor(Qt::PointingHandCursor);
    // The close cross comes back through `cross` so the constructor can connect it.
    return panel;
}

// The memo box, its counter and the "취소" and "저장" buttons of a memo panel;
// `kind` ("option", "member") ends their names.
void buildMemoPanel(QWidget* panel, QObject* enterFilter, const QString& kind, QPlainTextEdit** edit,
    QLabel** counter, TNimboImgButtom** cancel, TNimboImgButtom** save)
{
    *edit = new QPlainTextEdit(panel);
    (*edit)->setObjectName(QStringLiteral("edit_memo_") + kind);
    (*edit)->setGeometry(16, 58, 227, 100);
    (*edit)->setFont(skin::entryFont(12, false));
    (*edit)->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; background: white; }")
                               .arg(skin::keyBorder().name()));
    (*edit)->installEventFilter(enterFilter);
    *counter = new QLabel(memberlog::MemoCounter(0), panel);
    (*counter)->setObjectName(QStringLiteral("lb_cnt_") + kind);
    (*counter)->setGeometry(143, 163, 100, 14);
    (*counter)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (*counter)->setFont(skin::captionFont(11));
    (*counter)->setStyleSheet(
        QStringLiteral("QLabel { border: none; color: %1; }").arg(skin::cancelGrey().name()));
    // Both buttons are 100 x 40; "취소" at x 24 ends at 124, leaving a 9-pixel gap before "저장" at x
    // 133.
    const QSize size(100, 40);
    *cancel = makeImageButton(panel, skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel),
        skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel), 24, 197);
    (*cancel)->setObjectName(QStringLiteral("btn_cancel_") + kind);
    *save = makeImageButton(panel, skin::button(size, QStringLiteral("저장"), skin::ButtonKind::Confirm),
        skin::button(size, QStringLiteral("저장"), skin::ButtonKind::Confirm), 133, 197);
    (*save)->setObjectName(QStringLiteral("btn_save_") + kind);
    (*cancel)->setCursor(Qt::PointingHandCursor);
    (*save)->setCursor(Qt::PointingHandCursor);
}

// Cuts the memo at the limit (`cutting` while it does) and counts it.
void memoChanged(QPlainTextEdit* edit, QLabel* counter, bool& cutting)
{
    // Set while this function rewrites the text itself: setPlainText below emits textChanged
    // again, which would otherwise re-enter here.
    if (cutting)
        return;
    QString text = edit->toPlainText();
    // Example: with a limit of n, a paste giving n + 5 characters keeps the first n, and the
    // counter then shows n.
    if (text.size() > memberlog::kMemoLimit) {
        cutting = true;
        text.truncate(memberlog::kMemoLimit);
        // Replacing the text resets the cursor, so it is moved to the end and typing continues
        // after the kept text.
        edit->setPlainText(text);
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        cutting = false;
    }
    // Counts the text after any cut.
    counter->setText(memberlog::MemoCounter(int(text.size())));
}

} // namespace

// Non-owning pointers: every widget is parented inside the dialog and Qt deletes it with the
// dialog. The struct only gives the widgets names.
struct TFm_Popup::Ui {
    QWidget* Panel_Log = nullptr;
    QWidget* Panel_OptionMemo = nullptr;
    QWidget* Panel_MemberMemo = nullptr;
    QLabel* lb_phone = nullptr;
    QTableWidget* grid_memlog = nullptr;
    QPlainTextEdit* edit_memo_option = nullptr;
    QPlainTextEdit* edit_memo_member = nullptr;
    QLabel* lb_cnt_option = nullptr;
    QLabel* lb_cnt_member = nullptr;
    TNimboImgButtom* btn_close_log = nullptr;
    TNimboImgButtom* btn_close_option = nullptr;
    TNimboImgButtom* btn_close_member = nullptr;
    TNimboImgButtom* btn_cancel_option = nullptr;
    TNimboImgButtom* btn_save_option = nullptr;
    TNimboImgButtom* btn_cancel_member = nullptr;
    TNimboImgButtom* btn_save_member = nullptr;
};

// m_owner is kept for showPanel, which centres the dialog over it.
TFm_Popup::TFm_Popup(QWidget* owner)
    : QDialog(owner)
    , m_ui(std::make_unique<Ui>())
    , m_owner(owner)
{
    Ui& ui = *m_ui;
    skin::applyWindowLook(this, true);
    setModal(true);
    setAutoFillBackground(true);
    // The style sheet is scoped to the class name, so it colours the dialog's own background and
    // not its children.
    setStyleSheet(QStringLiteral("TFm_Popup { background: white; }"));

    // The history panel is 313 pixels high and each memo panel 255; the dialog takes the shown
    // panel's height.
    ui.Panel_Log = makePanel(this, m_drag, QStringLiteral("Panel_Log"), 313, QStringLiteral("내역보기"), 222,
        &ui.btn_close_log, QStringLiteral("btn_close_log"));
    ui.lb_phone = new QLabel(ui.Panel_Log);
    ui.lb_phone->setObjectName(QStringLiteral("lb_phone"));
    ui.lb_phone->setGeometry(84, 15, 130, 16);
    ui.lb_phone->setFont(skin::captionFont(13));
    ui.lb_phone->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Presses fall through the phone label to the title band under it, so dragging still works
    // over the phone text.
    ui.lb_phone->setAttribute(Qt::WA_TransparentForMouseEvents);
    QTableWidget* grid = new QTableWidget(ui.Panel_Log);
    grid->setObjectName(QStringLiteral("grid_memlog"));
    ui.grid_memlog = grid;
    grid->setGeometry(7, 51, 244, 251);
    grid->setColumnCount(3);
    // The columns add up to 72 + 85 + 67 = 224 pixels, leaving 20 of the grid's 244 for the
    // vertical scroll bar and the frame.
    grid->setColumnWidth(0, 72);
    grid->setColumnWidth(1, 85);
    grid->setColumnWidth(2, 67);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kLogRowHeight);
    grid->horizontalHeader()->setFixedHeight(22);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setFont(skin::captionFont(13, true));
    grid->setFont(skin::captionFont(13));
    // The scroll bar is always on, so the fixed column widths fit whether or not the rows
    // overflow.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid only displays: there is no selection, editing or focus, so the delegate never has
    // to draw a selected or focused cell.
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFocusPolicy(Qt::NoFocus);
    // The style sheet draws the row lines instead, and cells drawn by the popup paint their own
    // bottom line.
    grid->setShowGrid(false);
    // The delegate is parented to the grid, so it is deleted together with it.
    grid->setItemDelegate(new LogDelegate(this, grid));
    // Lines between rows; between columns in the header only.
    grid->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid %1; background: white; }"
                                       "QTableWidget::item { border-bottom: 1px solid %1; }"
                                       "QHeaderView::section { background: white; border: none; "
                                       "border-right: 1px solid %1; border-bottom: 1px solid %1; }")
                            .arg(skin::gridLine().name()));

    ui.Panel_OptionMemo = makePanel(this, m_drag, QStringLiteral("Panel_OptionMemo"), 255,
        QStringLiteral("적립메모"), 221, &ui.btn_close_option, QStringLiteral("btn_close_option"));
    buildMemoPanel(ui.Panel_OptionMemo, this, QStringLiteral("option"), &ui.edit_memo_option,
        &ui.lb_cnt_option, &ui.btn_cancel_option, &ui.btn_save_option);
    ui.Panel_MemberMemo = makePanel(this, m_drag, QStringLiteral("Panel_MemberMemo"), 255,
        QStringLiteral("메모입력"), 221, &ui.btn_close_member, QStringLiteral("btn_close_member"));
    buildMemoPanel(ui.Panel_MemberMemo, this, QStringLiteral("member"), &ui.edit_memo_member,
        &ui.lb_cnt_member, &ui.btn_cancel_member, &ui.btn_save_member);

    // Every close cross and both "취소" buttons end the dialog the same way, with ResultClose, and
    // store no memo.
    for (TNimboImgButtom* b : { ui.btn_close_log, ui.btn_close_option, ui.btn_close_member,
             ui.btn_cancel_option, ui.btn_cancel_member })
        connect(b, &TNimboImgButtom::clicked, this, &TFm_Popup::btn_closeClick);
    // Each "저장" button has its own handler, so only its own memo field is written.
    connect(ui.btn_save_option, &TNimboImgButtom::clicked, this, &TFm_Popup::btn_save_optionClick);
    connect(ui.btn_save_member, &TNimboImgButtom::clicked, this, &TFm_Popup::btn_save_memberClick);
    // Every edit, typed or set by PopupView_, runs through memoChanged, which enforces the limit
    // and updates the counter.
    connect(ui.edit_memo_option, &QPlainTextEdit::textChanged, this, &TFm_Popup::edit_memo_optionChange);
    connect(ui.edit_memo_member, &QPlainTextEdit::textChanged, this, &TFm_Popup::edit_memo_memberChange);

    // Creation: the three panels hidden, the window centred over its owner.
    ui.Panel_Log->hide();
    ui.Panel_OptionMemo->hide();
    ui.Panel_MemberMemo->hide();
}

TFm_Popup::~TFm_Popup() = default;

// Shows `panel` (the constructor hid all three), then fits and centres the dialog around it.
void TFm_Popup::showPanel(QWidget* panel)
{
    panel->show();
    // Example: the history panel gives a 263 x 313 dialog, and either memo panel gives 263 x 255.
    setFixedSize(panel->size());
    if (m_owner) {
        const QRect owner = m_owner->frameGeometry();
        // Moves the dialog's centre onto the centre of the owner's frame; without an owner the
        // position is left as it is.
        move(owner.center() - rect().center());
    }
}

// buildMemoPanel installs this filter on both memo boxes; returning true drops the key press
// before the box sees it.
bool TFm_Popup::eventFilter(QObject* watched, QEvent* event)
{
    // Enter never starts a new line in a memo box.
    if ((watched == m_ui->edit_memo_option || watched == m_ui->edit_memo_member)
        && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    // All other events take their normal course.
    return QDialog::eventFilter(watched, event);
}

// ---- History ------------------------------------------------------------------

void TFm_Popup::PopupView_Log(const nlohmann::json& list)
{
    // The panel and the dialog size are set before the grid is filled.
    showPanel(m_ui->Panel_Log);
    QTableWidget* grid = m_ui->grid_memlog;
    // Clears the previous use's items and goes back to one row, so a reply without rows shows the
    // header and one empty row.
    grid->clearContents();
    grid->setRowCount(1);
    // The third header depends on whether the logged-in shop is a point shop.
    grid->setHorizontalHeaderLabels(
        { QStringLiteral("일자"), QStringLiteral("구분"), memberlog::AmountHeader(LoginInfo().PointShop) });
    const memberlog::History history = memberlog::ReadHistory(list);
    m_ui->lb_phone->setText(history.phoneLine);
    // The phone line is already set, so an empty history still shows it.
    if (history.rows.isEmpty())
        return; // the header and its empty row
    // A date with its time of day takes two lines.
    const int twoLines = 2 * QFontMetrics(grid->font()).lineSpacing() + 4;
    // Updates are off while the rows and items are set, and the grid repaints once they are
    // re-enabled.
    grid->setUpdatesEnabled(false);
    // Replaces the single empty row with one row per history entry.
    grid->setRowCount(int(history.rows.size()));
    for (int r = 0; r < history.rows.size(); ++r) {
        const memberlog::Row& row = history.rows.at(r);
        // Only rows whose date splits into more than one line are set taller here.
        if (memberlog::DateLines(row.date).size() > 1)
            grid->setRowHeight(r, qMax(kLogRowHeight, twoLines));
        const QString cells[3] = { row.date, row.kind, row.amount };
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            // The mark goes on all three cells of the row, so the whole row is painted red.
            if (row.deduction)
                item->setData(kDeductionRole, true);
            // The grid takes ownership of each item set into it.
            grid->setItem(r, c, item);
        }
    }
    grid->setUpdatesEnabled(true);
}

// Draws only date cells and deduction cells; any other cell returns false and is painted by the
// standard delegate.
bool TFm_Popup::grid_memlogDrawCell(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool deduction = index.data(kDeductionRole).toBool();
    const bool date = index.column() == 0;
    if (!deduction && !date)
        return false;
    // Saving and restoring the painter keeps the pen and font changes from carrying into the next
    // cell.
    painter->save();
    // The standard drawing is skipped for this cell, so its white background and its bottom grid
    // line are painted here.
    painter->fillRect(option.rect, Qt::white);
    painter->setPen(skin::gridLine());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // Deduction cells are red; a plain date cell uses the palette's text colour.
    painter->setPen(deduction ? QColor(Qt::red) : option.palette.color(QPalette::Text));
    if (date) {
        // The day over the time, never cut.
        celltext::drawLines(painter, option.rect, memberlog::DateLines(index.data().toString()), option.font);
    } else {
        painter->setFont(option.font);
        // A non-date deduction cell is one line, cut with an ellipsis to the cell width less 4
        // pixels.
        const QString text
            = QFontMetrics(option.font)
                  .elidedText(index.data().toString(), Qt::ElideRight, option.rect.width() - 4);
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    painter->restore();
    // True tells LogDelegate the cell is finished.
    return true;
}

// ---- Memos --------------------------------------------------------------------

void TFm_Popup::PopupView_OptionMemo(const QString& text)
{
    // save_option_memo starts as the given text, so closing without saving returns the caller's
    // text unchanged.
    showPanel(m_ui->Panel_OptionMemo);
    save_option_memo = text;
    // setPlainText emits textChanged, so memoChanged cuts a text that is over the limit right
    // here.
    m_ui->edit_memo_option->setPlainText(text);
    m_ui->lb_cnt_option->setText(memberlog::MemoCounter(int(text.size())));
    // Focus goes to the box so the staff can type at once.
    m_ui->edit_memo_option->setFocus();
}

void TFm_Popup::PopupView_MemberMemo(const QString& text)
{
    // Same steps as PopupView_OptionMemo, using the member memo panel and its fields.
    showPanel(m_ui->Panel_MemberMemo);
    save_member_memo = text;
    m_ui->edit_memo_member->setPlainText(text);
    m_ui->lb_cnt_member->setText(memberlog::MemoCounter(int(text.size())));
    m_ui->edit_memo_member->setFocus();
}

void TFm_Popup::edit_memo_optionChange()
{
    // Both memo boxes share one m_cutting flag.
    memoChanged(m_ui->edit_memo_option, m_ui->lb_cnt_option, m_cutting);
}

void TFm_Popup::edit_memo_memberChange()
{
    memoChanged(m_ui->edit_memo_member, m_ui->lb_cnt_member, m_cutting);
}

void TFm_Popup::btn_save_optionClick()
{
    // Stores the text as memberlog::SavedMemo returns it, then ends with ResultOk so the caller
    // reads the field.
    save_option_memo = memberlog::SavedMemo(m_ui->edit_memo_option->toPlainText());
    done(ResultOk);
}

void TFm_Popup::btn_save_memberClick()
{
    save_member_memo = memberlog::SavedMemo(m_ui->edit_memo_member->toPlainText());
    done(ResultOk);
}

// Ends the dialog with ResultClose; neither memo field is touched.
void TFm_Popup::btn_closeClick() { done(ResultClose); }
