#pragma once
// The counter screen shared by the stamp and the point shop: the window, the
// keypad and its target rule, the five pickers, the save / deduct choice, the
// member lookup, confirm with its save or use request, CLEAR, exit, the close
// request, the two tabs, the settings dialog and the admin page. A derived
// screen adds its amount area (stamp count, or amount and points) and the
// requests it sends; what is checked and read back lives in CounterShop.h.
#include "Views.h"
#include "base/Records.h"
#include "ui/widgets/WindowDrag.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class TMemberInfo;
class TNimboImgButtom;
class TMemberPanel;
namespace memberpanel {
struct Layout;
}
class TFm_InputPhone;

class TFm_CounterShop : public TCounterView {
    Q_OBJECT
public:
    ~TFm_CounterShop() override;

    // ---- Controls, named as the log lines and the layout name them ----------
    TNimboImgButtom* Image1 = nullptr; // body picture, drags the window
    TNimboImgButtom* Image2 = nullptr; // title picture, drags the window
    TNimboImgButtom* btn_exit = nullptr; // click area over the close cross
    TNimboImgButtom* btn_saveuse = nullptr; // tab "적립/차감"
    TNimboImgButtom* btn_member = nullptr; // tab "단골관리"
    TNimboImgButtom* btn_setting = nullptr;
    TNimboImgButtom* btn_admin = nullptr;
    QLabel* Image5 = nullptr; // caption "적립자"
    TNimboImgButtom* staff_bg = nullptr;
    QLabel* staff_Label = nullptr;
    QListWidget* staff_list = nullptr;
    TNimboImgButtom* radio_save = nullptr;
    TNimboImgButtom* radio_use = nullptr;
    TNimboImgButtom* option_bg = nullptr;
    QLabel* option_label = nullptr;
    QListWidget* option_list = nullptr;
    TNimboImgButtom* img_phone = nullptr;
    QLineEdit* edit_phone = nullptr;
    TNimboImgButtom* sex_bg = nullptr;
    QLabel* sex_label = nullptr;
    QListWidget* sex_list = nullptr;
    TNimboImgButtom* age_bg = nullptr;
    QLabel* age_label = nullptr;
    QListWidget* age_list = nullptr;
    TNimboImgButtom* level_bg = nullptr;
    QLabel* level_label = nullptr;
    QListWidget* level_list = nullptr;
    TNimboImgButtom* btn_cancel_dual = nullptr; // "CLEAR"
    TNimboImgButtom* btn_pass_dual = nullptr; // "고객에게 번호 입력받기"
    TNimboImgButtom* btn_confirm_dual = nullptr; // "확인"
    TNimboImgButtom* btn_key[10] = {}; // btn_key0 .. btn_key9
    TNimboImgButtom* btn_key_clear = nullptr;
    TNimboImgButtom* btn_key_back = nullptr;
    TNimboImgButtom* block_img = nullptr; // swallows clicks while the benefit panel is open

    // Places of the hosted panels, all hidden: the member panel (89,68,
    // width 366) and the benefit panel (100,100). Their own work fills them.
    QWidget* Panel_Member = nullptr;
    QWidget* Panel_Benefit = nullptr;

    // The waiting popup over the body while the customer enters the number
    // (on the customer display or the tablet).
    QWidget* Panel_DualPopup = nullptr;
    QLabel* bg = nullptr;
    QLabel* bg_info = nullptr;
    QLabel* lb_dualpopup_point = nullptr;
    QLabel* lb_point = nullptr;
    QLabel* lb_dualpopup_phone = nullptr;
    QLabel* img_text = nullptr;
    TNimboImgButtom* btn_dualpopup_cancel = nullptr; // "적립 취소"
    TNimboImgButtom* btn_dualpopup_confirm = nullptr; // "적립 처리"
    // The customer display of the current monitor-way start, if any.
    QPointer<TFm_InputPhone> Fm_InputPhone;
    // The member panel's search box, once the panel provides one.
    QLineEdit* edit_search = nullptr;
    // The member panel inside Panel_Member, once the screen hosts one.
    TMemberPanel* memberPanel = nullptr;

    // ---- State -------------------------------------------------------------
    std::shared_ptr<TMemberInfo> MemberInfo; // the lookup last started
    QStringList stamp_benefit_list;
    int memo_row = -1;
    TCustomerInfo cInfo;
    bool is_tablet = false;
    QString option_memo;

    // ---- Operations (names as in the log lines) ----------------------------
    void MemgerInfo(const TCustomerInfo& record) override;
    void SaveFinish() override;
    void MemberInfoFinish(TMemberInfo* sender);
    void FormClear();
    void btn_confirmClick();
    void btn_cancelClick();
    void btn_exitClick();
    void btn_saveuseClick();
    void btn_memberClick();
    void btn_settingClick();
    void btn_adminClick();
    void radio_saveClick();
    void radio_useClick();
    void btn_keyClick(int digit);
    void btn_key_backClick();
    void btn_key_clearClick();
    void staff_bgClick();
    void option_bgClick();
    void sex_bgClick();
    void age_bgClick();
    void level_bgClick();
    void staff_listClick();
    void option_listClick();
    void sex_listClick();
    void age_listClick();
    void level_listClick();
    // The customer display and the tablet hand-over.
    void btn_pass_dualClick();
    void DualSave();
    void TempSave();
    void DualPopupView(bool dual);
    void btn_dualpopup_confirmClick();
    void DualForm_Save();
    void btn_dualpopup_cancelClick();
    void DualForm_Close();
    void DualForm_InputNum(QLineEdit* sender);

    // The member panel (UCounterMembers.cpp).
    void btn_searchClick();
    void edit_findmemberKeyDown();
    void Clear_membergrid();
    void FindMember_GQL();
    void FindMember_View_GQL(const nlohmann::json& edges);
    void grid_memberClickCell(int row, int column);
    void MemberLog(const QString& memberId);
    void MemoEditShow(int row);

    // Save mode (true) or use mode.
    bool saveMode() const;
    // The edit box the keypad writes into.
    QLineEdit* keypadTarget() const;

protected:
    // `className` starts every log line ("TFm_StampShop").
    TFm_CounterShop(const QString& className, QWidget* parent);

    // Creation (once per screen), run by the derived constructor when its
    // own controls exist.
    void FormCreate();
    // "[<class>.<operation>]" unless the operation is one this screen keeps quiet.
    void logOperation(const char* operation) const;
    QSet<QString> quietOperations;
    // A reply of a save or use request; true on success. `save` picks the
    // messages and the tablet reports, `dual` silences the save message.
    bool finishRequest(const char* operation, const QString& reply, bool save, bool dual);
    // Lists, panels and the blocker above the controls the derived screen added.
    void raiseOverlays();
    // Builds the member panel into Panel_Member with the screen's columns
    // and grid pictures (`useBenefit` only where the layout has the column).
    void hostMemberPanel(const memberpanel::Layout& layout, const QPixmap& saveUse, const QPixmap& useBenefit,
        const QPixmap& editMemo);
    // A member lookup for `phone`, reported to MemberInfoFinish.
    void startLookup(const QString& phone);
    // A member row's save/use button: the amount area as a picked member
    // starts it (the stamp count "1", or no amount and the shop's percentage).
    virtual void pickedMemberAmounts() = 0;
    // A member row's use-benefit cell (the stamp screen's benefit panel).
    virtual void memberBenefitClick(const QString& phone) { Q_UNUSED(phone); }

    // Focus with the caret at the end; a refused focus is ignored.
    void focusAtEnd(QLineEdit* edit);
    // Keeps `edit` to digits, whatever brings them, and the `separators` the
    // screen writes itself; `frame`, the box's picture, turns red while the
    // keypad types into the box.
    void acceptDigitsOnly(QLineEdit* edit, TNimboImgButtom* frame, const QString& separators = QString());
    // The red frame on the box the keypad types into, grey on the others.
    void showKeypadTarget();

    // ---- What the derived screen adds ---------------------------------------
    // The box of the amount area that has the focus (`focused`), which the
    // keypad prefers to the search and the phone box; null when none has it.
    virtual QLineEdit* amountTarget(QWidget* focused) const = 0;
    // Clear key on an amount box.
    virtual void clearAmountBox(QLineEdit* box) = 0;
    // The amount area back to its start (FormClear only: the keypad's CLEAR
    // on the phone box leaves it).
    virtual void clearAmounts() = 0;
    // What goes back to its start with the phone entry (the point screen's
    // percentage in force).
    virtual void phoneEntryCleared() { }
    // Confirm's amount check; shows its message and focuses the box when it fails.
    virtual bool amountGiven() = 0;
    // The count a record from the controller brings ("0" keeps the box).
    virtual void setRecordCount(const QString& count) = 0;
    // The digits the tablet gets as the transaction's count.
    virtual QString amountDigits() const = 0;
    // The save and use requests; true on success.
    virtual bool saveRequest() = 0;
    virtual bool useRequest() = 0;
    // The level found by the lookup, and a level picked from the list.
    virtual void applyMemberLevel(const TMemberInfo& info) = 0;
    virtual void applyPickedLevel(const QString& entry) = 0;
    // "개" or "%".
    virtual QString levelUnit() const = 0;
    // The count or point box whose number the customer display shows, its
    // unit there ("개" or "P"), and the save without a message of its own.
    virtual QLineEdit* dualAmountBox() const = 0;
    virtual QString dualUnit() const = 0;
    virtual bool dualSaveRequest() = 0;
    // Where the phone box would take the focus (the point screen may prefer its amount box).
    virtual void focusStartBox();

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString m_className;
    // Clearing also closes the drop-down lists (the point screen keeps them).
    bool m_clearHidesLists = true;
    // Exit hides the screen before the tablet hears of the cancellation
    // (the point screen's order) instead of after.
    bool m_hideBeforeTabletCancel = false;
    // The popup disables the phone box and the amount box (the point screen).
    bool m_dualLocksInput = false;
    // Right edge of the popup's number (566 stamp, 575 point).
    int m_dualPointRight = 566;
    // Dragging by the title band, the body and the stamp screen's benefit panel.
    WindowDrag m_drag { this };

private:
    void FormShow();
    void edit_phoneChange();
    void buildControls();
    void buildDualPopup();
    void endDualPopup();
    void lockDualInput(bool locked);
    void clearAction();
    // The phone box at "010-" and the pickers' captions and choices back to
    // their start: the keypad's CLEAR on the phone box, and part of FormClear.
    void clearPhoneEntry();
    // "[<class>." + text: the customer display's lines carry words after the bracket.
    void dualLog(const QString& text) const;
    void hideLists(QListWidget* except = nullptr);
    void toggleList(QListWidget* list);
    void sendTabletCancel();
    void MemberWebView();
    void searchMembers();
    QListWidget* makeList(int x, int y, int width);
    TNimboImgButtom* makeFace(int x, int y, int w, int h, QLabel** label, const QString& caption);

    bool m_formatting = false;
    bool m_placed = false;
    QHash<QLineEdit*, TNimboImgButtom*> m_entryFrames;
};
