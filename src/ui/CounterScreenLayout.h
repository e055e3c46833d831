#pragma once
// The controls of the counter screen shared by the stamp and the point shop,
// and where they lie. Only the screen and its amount area see them; the
// screen wires them to its operations (CounterScreen.cpp).
#include <QList>

class QLabel;
class QLineEdit;
class QWidget;
class TDropDownPicker;
class TKeypad;
class TMemberPanel;
class TNimboImgButtom;
class TWaitingPopup;
struct CounterTraits;

// Named as the log lines and the layout name them (each control's object name).
struct CounterControls {
    TNimboImgButtom* Image1 = nullptr; // body click area, drags the window
    TNimboImgButtom* Image2 = nullptr; // title picture, drags the window
    TNimboImgButtom* btn_exit = nullptr; // click area over the close cross
    TNimboImgButtom* btn_saveuse = nullptr; // tab "적립/차감"
    TNimboImgButtom* btn_member = nullptr; // tab "단골관리"
    TNimboImgButtom* btn_setting = nullptr;
    TNimboImgButtom* btn_admin = nullptr;
    QLabel* Image5 = nullptr; // caption "적립자"
    TDropDownPicker* staff = nullptr;
    TNimboImgButtom* radio_save = nullptr;
    TNimboImgButtom* radio_use = nullptr;
    TDropDownPicker* option = nullptr;
    TNimboImgButtom* img_phone = nullptr;
    QLineEdit* edit_phone = nullptr;
    TDropDownPicker* sex = nullptr;
    TDropDownPicker* age = nullptr;
    TDropDownPicker* level = nullptr;
    TNimboImgButtom* btn_cancel_dual = nullptr; // "CLEAR"
    TNimboImgButtom* btn_pass_dual = nullptr; // "고객에게 번호 입력받기"
    TNimboImgButtom* btn_confirm_dual = nullptr; // "확인"
    TKeypad* keypad = nullptr;

    // The overlays, above everything else, all hidden at the start: the
    // member panel (Panel_Member), the waiting popup (Panel_DualPopup), the
    // place of the benefit panel (Panel_Benefit, filled by the stamp screen)
    // and the blocker that swallows clicks while the benefit panel is open.
    TMemberPanel* memberPanel = nullptr;
    TWaitingPopup* Panel_DualPopup = nullptr;
    QWidget* Panel_Benefit = nullptr;
    TNimboImgButtom* block_img = nullptr;

    QList<TDropDownPicker*> pickers() const { return { staff, option, sex, age, level }; }
};

namespace counterlayout {

// The screen's own controls, the body first and the keypad last.
void buildControls(QWidget* screen, CounterControls& ui, const CounterTraits& traits);
// The lists and panels, made after the amount area so that they lie above it.
void buildOverlays(QWidget* screen, CounterControls& ui, const CounterTraits& traits);

} // namespace counterlayout
