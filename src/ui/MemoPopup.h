#pragma once
// The small modal window of the counter screens: a member's history, the
// free text of the option picker or a member's memo, one of them per use.
// It sends nothing itself; the caller reads the modal result and the field.
#include "ui/widgets/WindowDrag.h"

#include <QDialog>
#include <memory>
#include <nlohmann/json.hpp>

class TFm_Popup : public QDialog {
    Q_OBJECT
public:
    // Modal results: a "저장" button, and a close cross or a "취소" button.
    static constexpr int ResultOk = 1;
    static constexpr int ResultClose = 11;

    // Centred over `owner` (the counter screen).
    explicit TFm_Popup(QWidget* owner);
    ~TFm_Popup() override;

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPanel(QWidget* panel);

    // The three panels and their controls (defined in the .cpp), each with
    // its name as objectName, as tests find it.
    struct Ui;
    std::unique_ptr<Ui> m_ui;
    QWidget* m_owner = nullptr;
    bool m_cutting = false;
    // Dragging by each panel's title band.
    WindowDrag m_drag { this };
};
