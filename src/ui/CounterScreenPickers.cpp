// The five drop-down pickers of the counter screen (staff, option, sex, age,
// level): opening one closes the others, and a picked entry becomes the
// face's caption and, for sex, age and level, the record's code.
#include "CounterScreen.h"

#include "CounterScreenLayout.h"
#include "MemoPopup.h"
#include "base/LoginInfo.h"
#include "logic/CounterChecks.h"
#include "ui/widgets/DropDownPicker.h"

#include <QListWidget>

// Closes every picker except the given one. The handlers call hideLists() with no argument where
// no list should open.
void TFm_CounterShop::hideLists(TDropDownPicker* except)
{
    for (TDropDownPicker* picker : ui->pickers()) {
        if (picker != except)
            picker->close();
    }
}

void TFm_CounterShop::toggleList(TDropDownPicker* picker)
{
    // The others close first; toggling then lets a second click on the same face close its own
    // list.
    hideLists(picker);
    picker->toggle();
}

void TFm_CounterShop::staff_bgClick()
{
    logOperation("staff_bgClick");
    // With one staff member or none there is nothing to choose, so the list stays shut.
    if (LoginInfo().StaffList.size() > 1)
        toggleList(ui->staff);
    else
        hideLists();
}

void TFm_CounterShop::option_bgClick()
{
    logOperation("option_bgClick");
    // The option list opens only when the login data has options.
    if (!LoginInfo().OptionList.isEmpty())
        toggleList(ui->option);
    else
        hideLists();
}

void TFm_CounterShop::sex_bgClick()
{
    logOperation("sex_bgClick");
    toggleList(ui->sex);
}

void TFm_CounterShop::age_bgClick()
{
    logOperation("age_bgClick");
    toggleList(ui->age);
}

void TFm_CounterShop::level_bgClick()
{
    logOperation("level_bgClick");
    const QStringList& levels = LoginInfo().LevelList;
    // The list is rebuilt only when its entry count differs from LevelList. Each shown entry
    // carries the amount area's level unit.
    if (ui->level->count() != levels.size()) {
        QStringList shown;
        for (const QString& entry : levels)
            shown << counter::LevelEntryText(entry, m_area->levelUnit());
        ui->level->fill(shown);
    }
    // The height is recomputed on every opening from the number of levels.
    ui->level->setListHeight(counter::ListHeight(int(levels.size())));
    toggleList(ui->level);
}

void TFm_CounterShop::staff_listClick()
{
    logOperation("staff_listClick");
    ui->staff->takeCurrent();
}

void TFm_CounterShop::option_listClick()
{
    logOperation("option_listClick");
    TDropDownPicker* option = ui->option;
    option->close();
    const QListWidgetItem* item = option->currentItem();
    if (!item) {
        option->resetCaption();
        return;
    }
    // Any entry other than direct entry just becomes the caption.
    if (item->text() != counter::kDirectEntry) {
        option->setCaption(item->text());
        return;
    }
    // Direct entry opens the memo popup with the last option memo. Cancelling, or saving an empty
    // memo, clears the selection and the caption.
    TFm_Popup popup(this);
    popup.PopupView_OptionMemo(option_memo);
    if (popup.exec() == TFm_Popup::ResultOk && !popup.save_option_memo.isEmpty()) {
        option_memo = popup.save_option_memo;
        option->setCaption(option_memo);
    } else {
        option->setCurrentRow(-1);
        option->resetCaption();
    }
}

void TFm_CounterShop::sex_listClick()
{
    logOperation("sex_listClick");
    cInfo.sex = counter::SexCode(ui->sex->takeCurrent());
}

void TFm_CounterShop::age_listClick()
{
    logOperation("age_listClick");
    cInfo.age = counter::AgeCode(ui->age->takeCurrent());
}

void TFm_CounterShop::level_listClick()
{
    logOperation("level_listClick");
    ui->level->close();
    const QListWidgetItem* item = ui->level->currentItem();
    const int row = ui->level->currentRow();
    const QStringList& levels = LoginInfo().LevelList;
    // The row indexes LevelList directly, so the list must be in LevelList order, as level_bgClick
    // fills it.
    if (!item || row < 0 || row >= levels.size()) {
        ui->level->resetCaption();
        return;
    }
    ui->level->setCaption(item->text());
    // The picked level sets both the record's level id and the amount area.
    cInfo.level_id = counter::LevelId(levels.at(row));
    m_area->applyPickedLevel(levels.at(row));
}
