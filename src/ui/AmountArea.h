#pragma once
// What sets the stamp and the point counter screens apart: the amount area
// each screen owns (the stamp count with "−" and "+" and the benefit panel,
// or the amount and point rows with the percentage in force), the requests
// it sends, and a few fixed traits of the screen. The shared screen
// (TFm_CounterShop) asks its area; the area reaches the screen through
// CounterHost.
#include "base/Records.h"

#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QString>

class QLineEdit;
class QWidget;
class TMemberInfo;
class TNimboImgButtom;
class WindowDrag;
struct CounterControls;
namespace memberpanel {
struct Layout;
}

// What the counter screen offers its amount area.
class CounterHost {
public:
    // The screen, parent of the area's controls, and its shared controls.
    virtual QWidget* screenWidget() = 0;
    virtual CounterControls& controls() = 0;
    // "[<class>.<operation>]" unless the screen keeps the operation quiet.
    virtual void logOperation(const char* operation) const = 0;
    // Focus with the caret at the end; a refused focus is ignored.
    virtual void focusAtEnd(QLineEdit* edit) = 0;
    // Keeps `edit` to digits and the `separators` the screen writes itself;
    // `frame`, the box's picture, turns red while the keypad types into it.
    virtual void acceptDigitsOnly(QLineEdit* edit, TNimboImgButtom* frame, const QString& separators) = 0;
    // The record of a save or use: the screen's record with the phone, the
    // staff and option captions and `countText`'s digits.
    virtual TCustomerInfo& requestRecord(const QString& countText) = 0;
    // The record as the screen holds it.
    virtual TCustomerInfo& customer() = 0;
    // A reply of a save or use request; true on success (see TFm_CounterShop).
    virtual bool finishRequest(const char* operation, const QString& reply, bool save, bool dual) = 0;
    // The member grid emptied and the same search run again.
    virtual void searchAgain() = 0;
    // Dragging the window by a handle of the area.
    virtual WindowDrag& drag() = 0;

protected:
    ~CounterHost() = default;
};

// Fixed for a screen; read by the shared screen.
struct CounterTraits {
    // Handlers this screen writes no log line for.
    QSet<QString> quietOperations;
    // Clearing also closes the drop-down lists (the point screen keeps them).
    bool clearHidesLists = true;
    // Exit hides the screen before the tablet hears of the cancellation
    // (the point screen's order) instead of after.
    bool hideBeforeTabletCancel = false;
    // The waiting popup disables the phone box and the amount box (the point screen).
    bool dualLocksInput = false;
    // Right edge of the waiting popup's number.
    int dualPointRight = 566;
    // The staff list shows its scroll bar (the point screen); without it the
    // wheel still scrolls.
    bool staffScrollBar = false;
    // Pixel size of the sex, age and level captions.
    int customerCaptionSize = 16;
    // The phone box shows "휴대폰 번호" when empty.
    bool phoneHint = true;
    // The member grid's columns and pictures: the save/use button, the
    // use-benefit button (stamp screen only) and the edit-memo button.
    const memberpanel::Layout* members = nullptr;
    QPixmap saveUse, useBenefit, editMemo;
};

// A QObject so that its connections end with it.
class AmountArea : public QObject {
public:
    const CounterTraits& traits() const { return m_traits; }

    // The area's boxes and buttons, made after the screen's own controls and
    // before its lists and panels (so that these lie above them).
    virtual void buildControls(CounterHost& host) = 0;
    // Fills the screen's hosted panels (the stamp screen's benefit panel).
    virtual void buildPanels() { }
    // The start state, before the screen's creation ends.
    virtual void created() { }

    // The box of the area that has the focus (`focused`), which the keypad
    // prefers to the search and the phone box; null when none has it.
    virtual QLineEdit* keypadBox(QWidget* focused) const = 0;
    // Where the screen would put the focus instead of the phone box; null for the phone box.
    virtual QLineEdit* startBox() const { return nullptr; }
    // The clear key on one of its boxes.
    virtual void clearBox(QLineEdit* box) = 0;
    // Back to its start (the form's clear only: the keypad's CLEAR on the
    // phone box leaves it).
    virtual void clear() = 0;
    // What goes back to its start with the phone entry (the point screen's percentage).
    virtual void phoneEntryCleared() { }
    // A member picked in the grid: the amount it starts with.
    virtual void memberPicked() = 0;
    // A member row's use-benefit cell.
    virtual void memberBenefitClick(const QString& phone) { Q_UNUSED(phone); }

    // Confirm's amount check; shows its message and focuses the box when it fails.
    virtual bool amountGiven() = 0;
    // The count a record from the controller brings ("0" keeps the box).
    virtual void setRecordCount(const QString& count) = 0;
    // The digits the tablet gets as the transaction's count.
    virtual QString amountDigits() const = 0;
    // The save (`dual`: the customer display's, without a message of its
    // own) and the use request; true on success.
    virtual bool save(bool dual) = 0;
    virtual bool use() = 0;

    // The level found by the lookup, and a level picked from the list.
    virtual void applyMemberLevel(const TMemberInfo& info) = 0;
    virtual void applyPickedLevel(const QString& entry) = 0;
    // "개" or "%".
    virtual QString levelUnit() const = 0;
    // The box whose number the waiting popup and the customer display show,
    // and its unit there.
    virtual QLineEdit* dualBox() const = 0;
    virtual QString dualUnit() const = 0;

protected:
    explicit AmountArea(CounterTraits traits)
        : m_traits(std::move(traits))
    {
    }
    CounterHost* m_host = nullptr;

private:
    CounterTraits m_traits;
};
