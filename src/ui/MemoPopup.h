#pragma once
// The small modal window of the counter screens: a member's history, the
// free text of the option picker or a member's memo, one of them per use.
// It sends nothing itself; the caller reads the modal result and the field.
#include "ui/widgets/WindowDrag.h"

#include <QDialog>
#include <nlohmann/json.hpp>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class TNimboImgButtom;

class TFm_Popup : public QDialog {
    Q_OBJECT
public:
    // Modal results: a "저장" button, and a close cross or a "취소" button.
    static constexpr int ResultOk = 1;
    static constexpr int ResultClose = 11;

    // Centred over `owner` (the counter screen).
    explicit TFm_Popup(QWidget* owner);

    QString save_option_memo;
    QString save_member_memo;

    // The history panel with the "list" of a log reply. Throws
    // jsonread::Error for a list it cannot show (not a list, empty, an entry
    // without its members); the caller shows its message then.
    void PopupView_Log(const nlohmann::json& list);
    void PopupView_OptionMemo(const QString& text);
    void PopupView_MemberMemo(const QString& text);

    void btn_save_optionClick();
    void btn_save_memberClick();
    void btn_closeClick();
    void edit_memo_optionChange();
    void edit_memo_memberChange();
    // Draws a deduction row in red and every date on its lines; false leaves
    // the cell to the grid.
    bool grid_memlogDrawCell(class QPainter* painter, const class QStyleOptionViewItem& option,
        const class QModelIndex& index) const;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makePanel(int height, const QString& title, int crossX, TNimboImgButtom** cross);
    void buildMemoPanel(QWidget* panel, QPlainTextEdit** edit, QLabel** counter, TNimboImgButtom** cancel,
        TNimboImgButtom** save);
    void showPanel(QWidget* panel);
    void memoChanged(QPlainTextEdit* edit, QLabel* counter);

    QWidget* m_owner = nullptr;
    bool m_cutting = false;
    // Dragging by each panel's title band.
    WindowDrag m_drag { this };
};
