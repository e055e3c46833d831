#pragma once
// The counter screen shared by the stamp and the point shop: the window, the
// keypad and its target rule, the five pickers, the save / deduct choice, the
// member lookup, confirm with its save or use request, CLEAR, exit, the close
// request, the two tabs, the settings dialog, the admin page and the waiting
// popup of the customer display and the tablet. What a screen adds (stamp
// count, or amount and points, and the requests it sends) is its amount area
// (AmountArea.h); the controls are built by CounterScreenLayout.
#include "AmountArea.h"
#include "Views.h"
#include "base/Records.h"
#include "ui/widgets/WindowDrag.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

class QLineEdit;
class TMemberInfo;
class TNimboImgButtom;
class TDropDownPicker;
class TFm_InputPhone;

class TFm_CounterShop : public TCounterView, private CounterHost {
    Q_OBJECT
public:
    ~TFm_CounterShop() override;

    // ---- State -------------------------------------------------------------
    std::shared_ptr<TMemberInfo> MemberInfo; // the lookup last started
    int memo_row = -1;
    TCustomerInfo cInfo;
    bool is_tablet = false;
    QString option_memo;
    // The customer display of the current monitor-way start, if any.
    QPointer<TFm_InputPhone> Fm_InputPhone;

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
    // The customer display and the tablet hand-over (CounterScreenDual.cpp).
    void btn_pass_dualClick();
    void DualSave();
    void TempSave();
    void DualPopupView(bool dual);
    void btn_dualpopup_confirmClick();
    void DualForm_Save();
    void btn_dualpopup_cancelClick();
    void DualForm_Close();
    void DualForm_InputNum(QLineEdit* sender);

    // The member panel (CounterScreenMembers.cpp).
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
    // `className` starts every log line ("TFm_StampShop"); `area` is what
    // the screen adds to the shared one.
    TFm_CounterShop(const QString& className, std::unique_ptr<AmountArea> area, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- CounterHost ---------------------------------------------------------
    QWidget* screenWidget() override { return this; }
    CounterControls& controls() override { return *ui; }
    void logOperation(const char* operation) const override;
    void focusAtEnd(QLineEdit* edit) override;
    void acceptDigitsOnly(QLineEdit* edit, TNimboImgButtom* frame, const QString& separators) override;
    TCustomerInfo& requestRecord(const QString& countText) override;
    TCustomerInfo& customer() override { return cInfo; }
    bool finishRequest(const char* operation, const QString& reply, bool save, bool dual) override;
    void searchAgain() override;
    WindowDrag& drag() override { return m_drag; }

    // Creation (once per screen).
    void FormCreate();
    void FormShow();
    void wireControls();
    void hostMemberPanel();
    void edit_phoneChange();
    void endDualPopup();
    void lockDualInput(bool locked);
    void clearAction();
    // The phone box at "010-" and the pickers' captions and choices back to
    // their start: the keypad's CLEAR on the phone box, and part of FormClear.
    void clearPhoneEntry();
    // Where the focus goes at the start (the phone box, or the area's choice).
    void focusStartBox();
    // The red frame on the box the keypad types into, grey on the others.
    void showKeypadTarget();
    // "[<class>." + text: the customer display's lines carry words after the bracket.
    void dualLog(const QString& text) const;
    void hideLists(TDropDownPicker* except = nullptr);
    void toggleList(TDropDownPicker* picker);
    void sendTabletCancel();
    void MemberWebView();
    void searchMembers();
    // A member lookup for `phone`, reported to MemberInfoFinish.
    void startLookup(const QString& phone);

    std::unique_ptr<CounterControls> ui;
    std::unique_ptr<AmountArea> m_area;
    QString m_className;
    // Dragging by the title band, the body and the stamp screen's benefit panel.
    WindowDrag m_drag { this };
    bool m_formatting = false;
    bool m_placed = false;
    QHash<QLineEdit*, TNimboImgButtom*> m_entryFrames;
};
