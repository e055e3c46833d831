/*
 * Builds every control of the counter screen at fixed pixel positions and stores the pointers in
 * the CounterControls record that the screen wires afterwards. Each control is created on the
 * screen, and among siblings a later one is drawn above an earlier one, so the creation order sets
 * the stacking. buildControls must run first, for the body click area, tabs, pickers, phone entry,
 * action buttons and keypad. buildOverlays must run after the amount area is made, so that the
 * lists, member panel, popup, benefit place and blocker lie above it. A few choices come from
 * CounterTraits: scroll bar, phone hint, caption size, member data and popup side.
 */
#include "CounterScreenLayout.h"

#include "AmountArea.h"
#include "MemberPanel.h"
#include "logic/CounterChecks.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/DropDownPicker.h"
#include "ui/widgets/Keypad.h"
#include "ui/widgets/Named.h"
#include "ui/widgets/PictureButton.h"
#include "ui/widgets/WaitingPopup.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A button whose picture does not change while it is held.
TNimboImgButtom* flatButton(QWidget* screen, const QString& text, skin::ButtonKind kind, int textSize,
    const QRect& place, const char* name)
{
    // The face is drawn once at the place's size and passed as both the normal and the pressed
    // picture.
    const QPixmap face = skin::button(place.size(), text, kind, textSize);
    TNimboImgButtom* b = named(makeImageButton(screen, face, face, place.x(), place.y()), name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

namespace counterlayout {

// The body click area comes first so that every later control is stacked above it and keeps its
// own clicks.
void buildControls(QWidget* screen, CounterControls& ui, const CounterTraits& traits)
{
    // The body is painted by the window; this area takes its clicks.
    ui.Image1 = named(makeClickArea(screen, QRect(0, 67, 724, 417)), "Image1");
    ui.Image2 = named(makeImageButton(screen, skin::titleBand(), skin::titleBand(), 0, 0), "Image2");
    // The close area is the top-right 68 x 67 corner: 656 + 68 = 724, the screen's full width.
    ui.btn_exit = named(makeClickArea(screen, QRect(656, 0, 68, 67)), "btn_exit");
    ui.btn_exit->setCursor(Qt::PointingHandCursor);

    // The left column: two tabs and two buttons.
    const auto side = [screen](const QRect& r, const QString& text, const char* name) {
        TNimboImgButtom* b = makeImageButton(screen, skin::sideButton(r.size(), text, false),
            skin::sideButton(r.size(), text, true), r.x(), r.y());
        b->setCursor(Qt::PointingHandCursor);
        return named(b, name);
    };
    ui.btn_saveuse = side(QRect(2, 68, 79, 126), QStringLiteral("적립/차감"), "btn_saveuse");
    ui.btn_member = side(QRect(2, 195, 79, 127), QStringLiteral("단골관리"), "btn_member");
    ui.btn_setting = side(QRect(2, 323, 79, 79), QStringLiteral("설정"), "btn_setting");
    ui.btn_admin = side(QRect(2, 403, 79, 79), QStringLiteral("운영자\n어드민"), "btn_admin");
    // Only the two tabs get a group index. The save/use tab starts down, so it shows as selected
    // when the screen opens.
    ui.btn_saveuse->setGroupIndex(1);
    ui.btn_member->setGroupIndex(1);
    ui.btn_saveuse->setDown(true);
    // Setting and admin open other views rather than staying selected, so they only hold down
    // while pressed.
    holdDownWhilePressed(ui.btn_setting);
    holdDownWhilePressed(ui.btn_admin);

    ui.Image5 = named(new QLabel(screen), "Image5");
    ui.Image5->setPixmap(
        skin::textPicture(QStringLiteral("적립자"), skin::entryFont(15), skin::textDark(), QSize(54, 19)));
    ui.Image5->setGeometry(103, 89, 54, 19);

    // The three part names match the screen's staff_bgClick and staff_listClick handlers.
    ui.staff = new TDropDownPicker(
        screen, { "staff_bg", "staff_Label", "staff_list" }, QRect(168, 79, 263, 40), counter::kStaffCaption);
    ui.staff->setListScrollBar(traits.staffScrollBar);
    // Both choices sit on row y = 126 and are 104 wide: save spans x 93–197 and use starts at 197,
    // so they touch.
    const auto choice = [screen](const QString& text, int x, const char* name) {
        TNimboImgButtom* b = makeImageButton(screen, skin::choiceButton(QSize(104, 58), text, false),
            skin::choiceButton(QSize(104, 58), text, true), x, 126);
        b->setCursor(Qt::PointingHandCursor);
        return named(b, name);
    };
    ui.radio_save = choice(QStringLiteral("적립"), 93, "radio_save");
    ui.radio_use = choice(QStringLiteral("차감"), 197, "radio_use");
    // The option picker spans x 302–431, the same right edge as the staff picker (168 + 263 =
    // 431).
    ui.option = new TDropDownPicker(screen, { "option_bg", "option_label", "option_list" },
        QRect(302, 135, 129, 40), counter::kOptionCaption);

    // The frame is 330 x 50 at (101, 188). The entry at (117, 196), 299 wide, sits inside it with
    // 16 px on the left and 15 px on the right.
    ui.img_phone = named(makeImageButton(screen, skin::entryFrame(QSize(330, 50), false),
                             skin::entryFrame(QSize(330, 50), true), 101, 188),
        "img_phone");
    ui.edit_phone = named(new QLineEdit(screen), "edit_phone");
    ui.edit_phone->setGeometry(117, 196, 299, 32);
    ui.edit_phone->setFrame(false);
    ui.edit_phone->setAlignment(Qt::AlignCenter);
    ui.edit_phone->setFont(skin::entryFont(24, true));
    // The placeholder shows only while the box is empty, which it is not right after setText
    // below.
    if (traits.phoneHint)
        ui.edit_phone->setPlaceholderText(QStringLiteral("휴대폰 번호"));
    ui.edit_phone->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                                     .arg(skin::textDark().name()));
    ui.edit_phone->setText(counter::kPhoneStart);

    ui.sex = new TDropDownPicker(
        screen, { "sex_bg", "sex_label", "sex_list" }, QRect(100, 251, 70, 40), counter::kSexCaption);
    ui.age = new TDropDownPicker(
        screen, { "age_bg", "age_label", "age_list" }, QRect(178, 251, 70, 40), counter::kAgeCaption);
    ui.level = new TDropDownPicker(screen, { "level_bg", "level_label", "level_list" },
        QRect(257, 251, 174, 40), counter::kLevelCaption);
    // Only the three customer pickers take the caption size from traits; staff and option keep
    // their own.
    for (TDropDownPicker* p : { ui.sex, ui.age, ui.level })
        p->setCaptionFont(skin::captionFont(traits.customerCaptionSize));
    // Sex and age get fixed entries here. The level list is left empty and is filled from the
    // login data when it is first opened.
    ui.sex->fill(counter::sexEntries());
    ui.age->fill(counter::ageEntries());
    // These list heights are fixed. The level list's height is set each time it opens.
    ui.sex->setListHeight(76);
    ui.age->setListHeight(180);

    // The bottom row at y = 410, 56 high, spans x 100–192, 199–311 and 318–430, with 7 px gaps.
    ui.btn_cancel_dual = flatButton(screen, QStringLiteral("CLEAR"), skin::ButtonKind::Cancel, 17,
        QRect(100, 410, 92, 56), "btn_cancel_dual");
    ui.btn_pass_dual = flatButton(screen, QStringLiteral("고객에게 번호\n입력받기"), skin::ButtonKind::Dark,
        14, QRect(199, 410, 112, 56), "btn_pass_dual");
    ui.btn_confirm_dual = flatButton(screen, QStringLiteral("확인"), skin::ButtonKind::Confirm, 20,
        QRect(318, 410, 112, 56), "btn_confirm_dual");

    // Ten key positions: the first sits on the bottom row between the two extra positions, and the
    // other nine form a 3 x 3 grid above it.
    const TKeypad::Layout keys { { { 549, 369 }, { 469, 96 }, { 549, 96 }, { 630, 96 }, { 469, 187 },
                                     { 549, 187 }, { 630, 187 }, { 469, 278 }, { 549, 278 }, { 630, 278 } },
        { 469, 369 }, { 630, 369 } };
    // The login screen's keypad uses KeepLoneDash instead; this one takes DropDash.
    ui.keypad = new TKeypad(screen, keys, TKeypad::BackRule::DropDash);
}

// Raising each list puts it above the amount area, which was created after the pickers.
void buildOverlays(QWidget* screen, CounterControls& ui, const CounterTraits& traits)
{
    // The lists open over the amount area; the blocker covers everything.
    for (TDropDownPicker* p : ui.pickers())
        p->raiseList();
    // The panel sits at (89, 68), right of the left column (which ends at x 81) and below the 67
    // px title band. It stays hidden until it is asked for.
    ui.memberPanel
        = new TMemberPanel(*traits.members, traits.saveUse, traits.useBenefit, traits.editMemo, screen);
    ui.memberPanel->move(89, 68);
    ui.memberPanel->hide();
    ui.Panel_DualPopup = new TWaitingPopup(screen, traits.dualPointRight);
    // The benefit panel is only an empty, hidden 524 x 300 place at (100, 100).
    ui.Panel_Benefit = named(new QWidget(screen), "Panel_Benefit");
    ui.Panel_Benefit->setGeometry(100, 100, 524, 300);
    ui.Panel_Benefit->hide();
    // The blocker is created last, so it stacks above everything else and covers the screen's
    // whole area as it is at this call.
    ui.block_img = named(makeClickArea(screen, screen->rect()), "block_img");
    ui.block_img->hide();
}

} // namespace counterlayout
