/*
 * Builds the stamp count area of the shared counter screen and supplies that screen's
 * stamp-specific overrides. The count box edit_stamp is the only amount box. Clearing resets it to
 * "1", the member's level sets it to the level's stamp count, and the minus and plus buttons step
 * it by one. Saving and using both rewrite cInfo from the screen's phone, staff, option and count
 * texts, then post it and pass the reply to finishRequest.
 */
#include "UStampShop.h"

#include "diagnostics/ErrorManager.h"
#include "screens/CounterShop.h"
#include "screens/TextHelpers.h"
#include "service/MemberInfo.h"
#include "service/requests.h"
#include "skin/Skin.h"
#include "tools/NimboImgButton.h"

#include <QLabel>
#include <QLineEdit>

TFm_StampShop::TFm_StampShop(QWidget* parent)
    : TFm_CounterShop(QStringLiteral("TFm_StampShop"), parent)
{
    // This screen writes no line for these handlers.
    quietOperations = { QStringLiteral("radio_saveClick"), QStringLiteral("radio_useClick"),
        QStringLiteral("age_bgClick"), QStringLiteral("age_listClick"), QStringLiteral("level_bgClick"),
        QStringLiteral("level_listClick") };

    // The row sits at y 311: minus spans x 100 to 170, the count frame 180 to 350 and plus 360 to
    // 430, each 70 high with 10-pixel gaps.
    btn_minus
        = makeImageButton(this, skin::pushKey(QSize(70, 70), QStringLiteral("−"), skin::KeyState::Normal),
            skin::pushKey(QSize(70, 70), QStringLiteral("−"), skin::KeyState::Pressed), 100, 311);
    btn_plus
        = makeImageButton(this, skin::pushKey(QSize(70, 70), QStringLiteral("+"), skin::KeyState::Normal),
            skin::pushKey(QSize(70, 70), QStringLiteral("+"), skin::KeyState::Pressed), 360, 311);
    for (TNimboImgButtom* b : { btn_minus, btn_plus }) {
        b->setCursor(Qt::PointingHandCursor);
        holdDownWhilePressed(b);
    }
    img_stamp = makeImageButton(
        this, skin::entryFrame(QSize(170, 70), false), skin::entryFrame(QSize(170, 70), true), 180, 311);
    edit_stamp = new QLineEdit(this);
    // The box spans x 197 to 347 and y 323 to 371 inside the frame. That leaves 17, 3, 12 and 10
    // pixels of frame showing on the left, right, top and bottom.
    edit_stamp->setGeometry(197, 323, 150, 48);
    edit_stamp->setFrame(false);
    edit_stamp->setAlignment(Qt::AlignCenter);
    edit_stamp->setFont(skin::entryFont(32, true));
    edit_stamp->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                                  .arg(skin::textDark().name()));
    // 18 digits always fit the count arithmetic.
    edit_stamp->setMaxLength(18);
    edit_stamp->setText(QStringLiteral("1"));
    acceptDigitsOnly(edit_stamp);
    connect(btn_minus, &TNimboImgButtom::clicked, this, &TFm_StampShop::btn_minusClick);
    connect(btn_plus, &TNimboImgButtom::clicked, this, &TFm_StampShop::btn_plusClick);

    raiseOverlays();

    bmp_membtn = skin::gridBitmap(QStringLiteral("save_btn"));
    bmp_usebtn = skin::gridBitmap(QStringLiteral("use_btn"));
    bmp_edit = skin::gridBitmap(QStringLiteral("stamp_edit_btn"));
    FormCreate();
}

// Only the count box is an amount target; any other focused widget, or none, gives nullptr.
QLineEdit* TFm_StampShop::amountTarget(QWidget* focused) const
{
    return focused == edit_stamp ? edit_stamp : nullptr;
}

// The count box goes back to "1", not empty. Any other box is cleared and dereferenced, so it must
// not be null.
void TFm_StampShop::clearAmountBox(QLineEdit* box)
{
    if (box == edit_stamp)
        edit_stamp->setText(QStringLiteral("1"));
    else
        box->clear();
}

void TFm_StampShop::clearAmounts() { edit_stamp->setText(QStringLiteral("1")); }

// On refusal the message shows and the cursor is left at the end of the count box for retyping.
bool TFm_StampShop::amountGiven()
{
    if (counter::AmountGiven(edit_stamp->text()))
        return true;
    MsgBox(counter::kStampRefusal);
    focusAtEnd(edit_stamp);
    return false;
}

void TFm_StampShop::setRecordCount(const QString& count) { edit_stamp->setText(count); }

QString TFm_StampShop::amountDigits() const { return DigitsOnly(edit_stamp->text()); }

QString TFm_StampShop::levelUnit() const { return QStringLiteral("개"); }

void TFm_StampShop::applyMemberLevel(const TMemberInfo& info)
{
    level_label->setText(counter::LevelText(info.MemberLevelName(), info.MemberLevelStamp(), levelUnit()));
    edit_stamp->setText(info.MemberLevelStamp());
}

void TFm_StampShop::applyPickedLevel(const QString& entry)
{
    edit_stamp->setText(counter::LevelValue(entry));
}

void TFm_StampShop::btn_minusClick() { edit_stamp->setText(counter::StepCount(edit_stamp->text(), -1)); }

void TFm_StampShop::btn_plusClick() { edit_stamp->setText(counter::StepCount(edit_stamp->text(), 1)); }

// The count is passed as typed, not through DigitsOnly as amountDigits does.
void TFm_StampShop::fillRequest()
{
    cInfo = counter::FillCustomer(
        cInfo, edit_phone->text(), staff_Label->text(), option_label->text(), edit_stamp->text());
}

// finishRequest gets true as its third argument only here; dual is passed through unchanged.
bool TFm_StampShop::SaveStamp(bool dual)
{
    logOperation("SaveStamp");
    fillRequest();
    return finishRequest("SaveStamp", POST_Save(cInfo), true, dual);
}

bool TFm_StampShop::UseStamp()
{
    logOperation("UseStamp");
    fillRequest();
    return finishRequest("UseStamp", POST_StampUse(cInfo), false, false);
}
