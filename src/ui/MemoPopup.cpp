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

constexpr int kPanelWidth = 263;
constexpr int kLogRowHeight = 22;

// Hands every cell to the popup first; cells it does not draw are drawn as usual.
class LogDelegate : public QStyledItemDelegate {
public:
    LogDelegate(const TFm_Popup* popup, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_popup(popup)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!m_popup->grid_memlogDrawCell(painter, option, index))
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    const TFm_Popup* m_popup;
};

constexpr int kDeductionRole = Qt::UserRole + 1;

} // namespace

TFm_Popup::TFm_Popup(QWidget* owner)
    : QDialog(owner)
    , m_owner(owner)
{
    skin::applyWindowLook(this, true);
    setModal(true);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TFm_Popup { background: white; }"));

    Panel_Log = makePanel(313, QStringLiteral("내역보기"), 222, &btn_close_log);
    lb_phone = new QLabel(Panel_Log);
    lb_phone->setGeometry(84, 15, 130, 16);
    lb_phone->setFont(skin::captionFont(13));
    lb_phone->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lb_phone->setAttribute(Qt::WA_TransparentForMouseEvents);
    grid_memlog = new QTableWidget(Panel_Log);
    grid_memlog->setGeometry(7, 51, 244, 251);
    grid_memlog->setColumnCount(3);
    grid_memlog->setColumnWidth(0, 72);
    grid_memlog->setColumnWidth(1, 85);
    grid_memlog->setColumnWidth(2, 67);
    grid_memlog->verticalHeader()->hide();
    grid_memlog->verticalHeader()->setDefaultSectionSize(kLogRowHeight);
    grid_memlog->horizontalHeader()->setFixedHeight(22);
    grid_memlog->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_memlog->horizontalHeader()->setFont(skin::captionFont(13, true));
    grid_memlog->setFont(skin::captionFont(13));
    grid_memlog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid_memlog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_memlog->setSelectionMode(QAbstractItemView::NoSelection);
    grid_memlog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_memlog->setFocusPolicy(Qt::NoFocus);
    grid_memlog->setShowGrid(false);
    grid_memlog->setItemDelegate(new LogDelegate(this, grid_memlog));
    // Lines between rows; between columns in the header only.
    grid_memlog->setStyleSheet(QStringLiteral("QTableWidget { border: 1px solid %1; background: white; }"
                                              "QTableWidget::item { border-bottom: 1px solid %1; }"
                                              "QHeaderView::section { background: white; border: none; "
                                              "border-right: 1px solid %1; border-bottom: 1px solid %1; }")
                                   .arg(skin::gridLine().name()));

    Panel_OptionMemo = makePanel(255, QStringLiteral("적립메모"), 221, &btn_close_option);
    buildMemoPanel(Panel_OptionMemo, &edit_memo_option, &lb_cnt_option, &btn_cancel_option, &btn_save_option);
    Panel_MemberMemo = makePanel(255, QStringLiteral("메모입력"), 221, &btn_close_member);
    buildMemoPanel(Panel_MemberMemo, &edit_memo_member, &lb_cnt_member, &btn_cancel_member, &btn_save_member);

    for (TNimboImgButtom* b :
        { btn_close_log, btn_close_option, btn_close_member, btn_cancel_option, btn_cancel_member })
        connect(b, &TNimboImgButtom::clicked, this, &TFm_Popup::btn_closeClick);
    connect(btn_save_option, &TNimboImgButtom::clicked, this, &TFm_Popup::btn_save_optionClick);
    connect(btn_save_member, &TNimboImgButtom::clicked, this, &TFm_Popup::btn_save_memberClick);
    connect(edit_memo_option, &QPlainTextEdit::textChanged, this, &TFm_Popup::edit_memo_optionChange);
    connect(edit_memo_member, &QPlainTextEdit::textChanged, this, &TFm_Popup::edit_memo_memberChange);

    // Creation: the three panels hidden, the window centred over its owner.
    Panel_Log->hide();
    Panel_OptionMemo->hide();
    Panel_MemberMemo->hide();
}

QWidget* TFm_Popup::makePanel(int height, const QString& title, int crossX, TNimboImgButtom** cross)
{
    auto* panel = new QFrame(this);
    panel->setGeometry(0, 0, kPanelWidth, height);
    panel->setFrameShape(QFrame::Box);
    // Only the panel itself carries the border (its labels are frames too).
    panel->setObjectName(QStringLiteral("panel"));
    panel->setStyleSheet(QStringLiteral("QFrame#panel { background: white; border: 1px solid %1; }")
                             .arg(skin::keyBorder().name()));
    // The band is a picture button so that a press on it drags the window.
    QPixmap band(258, skin::kSmallTitleHeight);
    band.fill(skin::smallTitle());
    {
        QPainter p(&band);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        const QFont f = skin::captionFont(17, true);
        p.setFont(f);
        p.drawText(QRect(10, 11, 200, 22), Qt::AlignLeft | Qt::AlignVCenter, title);
    }
    TNimboImgButtom* bar = makeImageButton(panel, band, band, 0, 0);
    m_drag.attach(bar);
    *cross = makeImageButton(panel, skin::closeCross(), skin::closeCross(), crossX, 8);
    (*cross)->setCursor(Qt::PointingHandCursor);
    return panel;
}

void TFm_Popup::buildMemoPanel(
    QWidget* panel, QPlainTextEdit** edit, QLabel** counter, TNimboImgButtom** cancel, TNimboImgButtom** save)
{
    *edit = new QPlainTextEdit(panel);
    (*edit)->setGeometry(16, 58, 227, 100);
    (*edit)->setFont(skin::entryFont(12, false));
    (*edit)->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; background: white; }")
                               .arg(skin::keyBorder().name()));
    (*edit)->installEventFilter(this);
    *counter = new QLabel(memberlog::MemoCounter(0), panel);
    (*counter)->setGeometry(143, 163, 100, 14);
    (*counter)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    (*counter)->setFont(skin::captionFont(11));
    (*counter)->setStyleSheet(
        QStringLiteral("QLabel { border: none; color: %1; }").arg(skin::cancelGrey().name()));
    const QSize size(100, 40);
    *cancel = makeImageButton(panel, skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel),
        skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel), 24, 197);
    *save = makeImageButton(panel, skin::button(size, QStringLiteral("저장"), skin::ButtonKind::Confirm),
        skin::button(size, QStringLiteral("저장"), skin::ButtonKind::Confirm), 133, 197);
    (*cancel)->setCursor(Qt::PointingHandCursor);
    (*save)->setCursor(Qt::PointingHandCursor);
}

void TFm_Popup::showPanel(QWidget* panel)
{
    panel->show();
    setFixedSize(panel->size());
    if (m_owner) {
        const QRect owner = m_owner->frameGeometry();
        move(owner.center() - rect().center());
    }
}

bool TFm_Popup::eventFilter(QObject* watched, QEvent* event)
{
    // Enter never starts a new line in a memo box.
    if ((watched == edit_memo_option || watched == edit_memo_member) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- History ------------------------------------------------------------------

void TFm_Popup::PopupView_Log(const nlohmann::json& list)
{
    showPanel(Panel_Log);
    grid_memlog->clearContents();
    grid_memlog->setRowCount(1);
    grid_memlog->setHorizontalHeaderLabels(
        { QStringLiteral("일자"), QStringLiteral("구분"), memberlog::AmountHeader(LoginInfo().PointShop) });
    const memberlog::History history = memberlog::ReadHistory(list);
    lb_phone->setText(history.phoneLine);
    if (history.rows.isEmpty())
        return; // the header and its empty row
    // A date with its time of day takes two lines.
    const int twoLines = 2 * QFontMetrics(grid_memlog->font()).lineSpacing() + 4;
    grid_memlog->setUpdatesEnabled(false);
    grid_memlog->setRowCount(int(history.rows.size()));
    for (int r = 0; r < history.rows.size(); ++r) {
        const memberlog::Row& row = history.rows.at(r);
        if (memberlog::DateLines(row.date).size() > 1)
            grid_memlog->setRowHeight(r, qMax(kLogRowHeight, twoLines));
        const QString cells[3] = { row.date, row.kind, row.amount };
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            if (row.deduction)
                item->setData(kDeductionRole, true);
            grid_memlog->setItem(r, c, item);
        }
    }
    grid_memlog->setUpdatesEnabled(true);
}

bool TFm_Popup::grid_memlogDrawCell(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool deduction = index.data(kDeductionRole).toBool();
    const bool date = index.column() == 0;
    if (!deduction && !date)
        return false;
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    painter->setPen(skin::gridLine());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(deduction ? QColor(Qt::red) : option.palette.color(QPalette::Text));
    if (date) {
        // The day over the time, never cut.
        celltext::drawLines(painter, option.rect, memberlog::DateLines(index.data().toString()), option.font);
    } else {
        painter->setFont(option.font);
        const QString text
            = QFontMetrics(option.font)
                  .elidedText(index.data().toString(), Qt::ElideRight, option.rect.width() - 4);
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    painter->restore();
    return true;
}

// ---- Memos --------------------------------------------------------------------

void TFm_Popup::PopupView_OptionMemo(const QString& text)
{
    showPanel(Panel_OptionMemo);
    save_option_memo = text;
    edit_memo_option->setPlainText(text);
    lb_cnt_option->setText(memberlog::MemoCounter(int(text.size())));
    edit_memo_option->setFocus();
}

void TFm_Popup::PopupView_MemberMemo(const QString& text)
{
    showPanel(Panel_MemberMemo);
    save_member_memo = text;
    edit_memo_member->setPlainText(text);
    lb_cnt_member->setText(memberlog::MemoCounter(int(text.size())));
    edit_memo_member->setFocus();
}

void TFm_Popup::memoChanged(QPlainTextEdit* edit, QLabel* counter)
{
    if (m_cutting)
        return;
    QString text = edit->toPlainText();
    if (text.size() > memberlog::kMemoLimit) {
        m_cutting = true;
        text.truncate(memberlog::kMemoLimit);
        edit->setPlainText(text);
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit->setTextCursor(cursor);
        m_cutting = false;
    }
    counter->setText(memberlog::MemoCounter(int(text.size())));
}

void TFm_Popup::edit_memo_optionChange() { memoChanged(edit_memo_option, lb_cnt_option); }

void TFm_Popup::edit_memo_memberChange() { memoChanged(edit_memo_member, lb_cnt_member); }

void TFm_Popup::btn_save_optionClick()
{
    save_option_memo = memberlog::SavedMemo(edit_memo_option->toPlainText());
    done(ResultOk);
}

void TFm_Popup::btn_save_memberClick()
{
    save_member_memo = memberlog::SavedMemo(edit_memo_member->toPlainText());
    done(ResultOk);
}

void TFm_Popup::btn_closeClick() { done(ResultClose); }
