#pragma once
// The member panel (`Panel_Member`) of both counter screens: the search box
// and button, the count label and the member grid, laid out by the screen's
// columns (memberpanel::Layout). The screen runs the search and the clicks;
// the panel shows what they give it.
#include "logic/MemberRows.h"

#include <QFrame>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QTableView;
class TNimboImgButtom;
class TMemberGridModel;

class TMemberPanel : public QFrame {
    Q_OBJECT
public:
    // The grid pictures: the save/use button, the use-benefit button (stamp
    // screen only) and the edit-memo button.
    TMemberPanel(const memberpanel::Layout& layout, const QPixmap& saveUse, const QPixmap& useBenefit,
        const QPixmap& editMemo, QWidget* parent);

    const memberpanel::Layout& layout() const { return m_layout; }

    // The search box the screen's keypad types into, and its frame (red
    // while the keypad types into it).
    QLineEdit* searchBox() const { return edit_findmember; }
    TNimboImgButtom* searchFrame() const { return Image7; }
    // The count label: "총 : " and the number of members found.
    void showCount(int count);

    // The grid back to its header and one empty row; the count label "총 : ".
    void Clear_membergrid();
    // Member and memo rows for `members` (the count label is the screen's).
    void fillMembers(QVector<memberpanel::Member> members);
    // Data rows below the header, and one cell's text ("" outside the grid).
    int rowCount() const;
    QString cell(int row, int column) const;
    int rowHeight(int row) const;
    // Writes a memo row's memo and height.
    void setMemo(int row, const QString& memo, int height);

Q_SIGNALS:
    // The search button.
    void searchClicked();
    // A click on a data cell (row from 0 below the header).
    void cellClicked(int row, int column);

private:
    QLabel* lb_hint = nullptr;
    TNimboImgButtom* Image7 = nullptr;
    QLineEdit* edit_findmember = nullptr;
    TNimboImgButtom* btn_search = nullptr;
    QLabel* Image8 = nullptr;
    QLabel* lb_findcount = nullptr;
    QTableView* grid_member = nullptr;
    memberpanel::Layout m_layout;
    TMemberGridModel* m_model = nullptr;
    // The grid holds its one empty row already (every showing of the
    // screen clears it: nothing is laid out again then).
    bool m_cleared = false;
};
