/*
 * Implements the counter screen that the stamp and point shops share. The constructor builds the
 * screen's controls, the amount area's controls, then the overlays. It wires every signal to its
 * handler and fills the pickers from the login info. Each showing that is not a restore resets the
 * screen through FormShow. A confirm checks the phone box and hands the save or use to the area,
 * which reports the reply back through finishRequest; that method answers the tablet when
 * is_tablet is set. Member lookups run on TMemberInfo objects, and only the one held in MemberInfo
 * may update the pickers and cInfo.
 */
#include "CounterScreen.h"

#include "CounterScreenLayout.h"
#include "CustomerDisplay.h"
#include "MemberPanel.h"
#include "SettingsDialog.h"
#include "base/Browser.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "service/Addresses.h"
#include "service/MemberLookup.h"
#include "service/Transport.h"
#include "tablet/TabletGate.h"
#include "tablet/TabletMessages.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/DropDownPicker.h"
#include "ui/widgets/Keypad.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/PhoneBox.h"
#include "ui/widgets/PictureButton.h"
#include "ui/widgets/WaitingPopup.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

TFm_CounterShop::TFm_CounterShop(const QString& className, std::unique_ptr<AmountArea> area, QWidget* parent)
    : TCounterView(parent)
    , ui(std::make_unique<CounterControls>())
    , m_area(std::move(area))
    , m_className(className)
{
    TLoginInfo::UseLoginInfo();
    skin::applyWindowLook(this, true);
    setFixedSize(724, 484);
    // In stacking order: the screen's controls, the amount area, then the
    // lists and panels above them.
    counterlayout::buildControls(this, *ui, m_area->traits());
    m_area->buildControls(*this);
    counterlayout::buildOverlays(this, *ui, m_area->traits());
    m_area->buildPanels();
    // Wiring comes after all building, so each control it connects already exists; the area is
    // told created() and the pickers are filled only once the screen is wired.
    wireControls();
    m_area->created();
    FormCreate();
}

TFm_CounterShop::~TFm_CounterShop()
{
    // The customer display has no owner: it goes with its screen.
    delete Fm_InputPhone.data();
    // A lookup still running reports to nobody.
    if (MemberInfo)
        MemberInfo->EndThread();
}

void TFm_CounterShop::logOperation(const char* operation) const
{
    const QString name = QLatin1String(operation);
    // Operations listed in the area's quietOperations write no line; any other writes e.g.
    // "[TFm_StampShop.FormShow]".
    if (!m_area->traits().quietOperations.contains(name))
        WriteLog(QLatin1Char('[') + m_className + QLatin1Char('.') + name + QLatin1Char(']'));
}

// ---- Wiring --------------------------------------------------------------------

void TFm_CounterShop::wireControls()
{
    CounterControls& c = *ui;
    for (TNimboImgButtom* w : { c.Image1, c.Image2 })
        m_drag.attach(w);
    // The phone box keeps only digits and "-" through KeepDigits; registering it also pairs it
    // with img_phone as its frame and filters its events so focus changes redraw the frames.
    acceptDigitsOnly(c.edit_phone, c.img_phone, QStringLiteral("-"));
    connect(c.edit_phone, &QLineEdit::textChanged, this, &TFm_CounterShop::edit_phoneChange);

    // The keypad gets a function rather than a box, so the target is decided by keypadTarget() at
    // the time the keypad calls it.
    c.keypad->setTarget([this] { return keypadTarget(); });
    connect(c.keypad, &TKeypad::backClicked, this, &TFm_CounterShop::btn_key_backClick);
    connect(c.keypad, &TKeypad::clearClicked, this, &TFm_CounterShop::btn_key_clearClick);

    connect(c.staff, &TDropDownPicker::faceClicked, this, &TFm_CounterShop::staff_bgClick);
    connect(c.option, &TDropDownPicker::faceClicked, this, &TFm_CounterShop::option_bgClick);
    connect(c.sex, &TDropDownPicker::faceClicked, this, &TFm_CounterShop::sex_bgClick);
    connect(c.age, &TDropDownPicker::faceClicked, this, &TFm_CounterShop::age_bgClick);
    connect(c.level, &TDropDownPicker::faceClicked, this, &TFm_CounterShop::level_bgClick);
    connect(c.staff, &TDropDownPicker::entryClicked, this, &TFm_CounterShop::staff_listClick);
    connect(c.option, &TDropDownPicker::entryClicked, this, &TFm_CounterShop::option_listClick);
    connect(c.sex, &TDropDownPicker::entryClicked, this, &TFm_CounterShop::sex_listClick);
    connect(c.age, &TDropDownPicker::entryClicked, this, &TFm_CounterShop::age_listClick);
    connect(c.level, &TDropDownPicker::entryClicked, this, &TFm_CounterShop::level_listClick);

    connect(c.radio_save, &TNimboImgButtom::clicked, this, &TFm_CounterShop::radio_saveClick);
    connect(c.radio_use, &TNimboImgButtom::clicked, this, &TFm_CounterShop::radio_useClick);
    connect(c.btn_exit, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_exitClick);
    connect(c.btn_saveuse, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_saveuseClick);
    connect(c.btn_member, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_memberClick);
    connect(c.btn_setting, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_settingClick);
    connect(c.btn_admin, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_adminClick);
    // The dual cancel and confirm buttons share the screen's btn_cancelClick and btn_confirmClick.
    connect(c.btn_cancel_dual, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_cancelClick);
    connect(c.btn_confirm_dual, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_confirmClick);
    connect(c.btn_pass_dual, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_pass_dualClick);
    connect(
        c.Panel_DualPopup, &TWaitingPopup::cancelClicked, this, &TFm_CounterShop::btn_dualpopup_cancelClick);
    connect(c.Panel_DualPopup, &TWaitingPopup::confirmClicked, this,
        &TFm_CounterShop::btn_dualpopup_confirmClick);
    hostMemberPanel();
}

void TFm_CounterShop::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    skin::paintBody(p, QPoint(0, 67));
}

void TFm_CounterShop::acceptDigitsOnly(QLineEdit* edit, TNimboImgButtom* frame, const QString& separators)
{
    KeepDigits(edit, separators);
    // m_entryFrames maps each registered box to its frame; showKeypadTarget and eventFilter act
    // only on boxes in this map.
    m_entryFrames.insert(edit, frame);
    edit->installEventFilter(this);
}

void TFm_CounterShop::showKeypadTarget()
{
    const QLineEdit* target = keypadTarget();
    // At most one frame is down, the one paired with the current target; when the target is not in
    // the map, every frame is up.
    for (auto it = m_entryFrames.cbegin(); it != m_entryFrames.cend(); ++it)
        it.value()->setDown(it.key() == target);
}

bool TFm_CounterShop::eventFilter(QObject* watched, QEvent* event)
{
    // The base filter's answer is returned unchanged: this filter only reacts to focus changes and
    // never consumes an event.
    const bool result = TCounterView::eventFilter(watched, event);
    // The frames follow keypadTarget(): a window that is deactivated keeps
    // its focus widget, and so the keypad's box keeps its red frame.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && m_entryFrames.contains(qobject_cast<QLineEdit*>(watched)))
        showKeypadTarget();
    return result;
}

// ---- Creation, showing, clearing -------------------------------------------------

void TFm_CounterShop::FormCreate()
{
    logOperation("FormCreate");
    const TLoginInfo& li = LoginInfo();
    ui->option->fill(li.OptionList);
    // A list height is set only for a non-empty list, sized by counter::ListHeight from the entry
    // count.
    if (!li.OptionList.isEmpty())
        ui->option->setListHeight(counter::ListHeight(int(li.OptionList.size())));
    ui->staff->fill(li.StaffList);
    if (!li.StaffList.isEmpty()) {
        ui->staff->setListHeight(counter::ListHeight(int(li.StaffList.size())));
        // The staff caption keeps the last choice for the life of the screen.
        ui->staff->setCaption(li.StaffList.first());
    }
}

void TFm_CounterShop::showEvent(QShowEvent* event)
{
    TCounterView::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (event->spontaneous())
        return;
    // m_placed limits the centring to the first real showing, so later showings keep the window
    // where it was last moved.
    if (!m_placed) {
        m_placed = true;
        // Centred on its monitor (the primary one unless it was put elsewhere).
        if (QScreen* own = screen())
            move(own->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TFm_CounterShop::FormShow()
{
    logOperation("FormShow");
    TLoginInfo::UseLoginInfo();
    // Each showing goes back to save mode and a cleared entry, whatever the last customer left.
    ui->radio_save->setDown(true);
    ui->radio_use->setDown(false);
    ui->block_img->hide();
    FormClear();
    Clear_membergrid();
    // btn_saveuseClick returns at once when its tab is already down, so this only switches away
    // from an open member tab.
    btn_saveuseClick();
    hideLists();
    ui->memberPanel->searchBox()->clear();
    // Focus is set last so that the start box ends with it, whatever the tab switch and search
    // clear moved before.
    focusStartBox();
}

void TFm_CounterShop::FormClear()
{
    logOperation("FormClear");
    clearPhoneEntry();
    m_area->clear();
    // Only areas whose traits ask for it close the open lists on a clear.
    if (m_area->traits().clearHidesLists)
        hideLists();
    // A clear also unlocks the phone and dual boxes that a waiting popup may have locked.
    lockDualInput(false);
    focusStartBox();
}

void TFm_CounterShop::clearPhoneEntry()
{
    ui->edit_phone->setText(counter::kPhoneStart);
    ui->sex->resetCaption();
    ui->age->resetCaption();
    ui->level->resetCaption();
    ui->option->resetCaption();
    // The record loses the last lookup's sex, age and level together with the pickers that showed
    // them.
    cInfo.sex.clear();
    cInfo.age.clear();
    cInfo.level_id.clear();
    ui->option->setCurrentRow(-1);
    m_area->phoneEntryCleared();
}

void TFm_CounterShop::focusStartBox()
{
    QLineEdit* start = m_area->startBox();
    // With no start box from the area (null), the phone box is the start.
    focusAtEnd(start ? start : ui->edit_phone);
}

void TFm_CounterShop::focusAtEnd(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setFocus();
    // The cursor goes after the last character, so keypad input appends.
    edit->setCursorPosition(int(edit->text().size()));
    // An inactive window moves its focus without focus events.
    showKeypadTarget();
}

// ---- Keypad and phone box --------------------------------------------------------

void TFm_CounterShop::edit_phoneChange() { FormatPhoneBox(ui->edit_phone, m_formatting); }

QLineEdit* TFm_CounterShop::keypadTarget() const
{
    // The keys never take the focus, so the box that had it keeps it.
    QWidget* focused = focusWidget();
    // The area's own boxes come first, then the member search box; any other focus, such as none
    // at all, sends the keys to the phone box.
    if (QLineEdit* amount = m_area->keypadBox(focused))
        return amount;
    QLineEdit* search = ui->memberPanel ? ui->memberPanel->searchBox() : nullptr;
    if (search && focused == search)
        return search;
    return ui->edit_phone;
}

void TFm_CounterShop::btn_key_backClick() { logOperation("btn_key_backClick"); }

void TFm_CounterShop::btn_key_clearClick()
{
    logOperation("btn_key_clearClick");
    QLineEdit* target = keypadTarget();
    // Any target other than the phone box, the member search box included, is cleared through the
    // area's clearBox.
    if (target != ui->edit_phone) {
        m_area->clearBox(target);
        return;
    }
    // Only the customer's side: the count or the amount and points stay.
    clearPhoneEntry();
    focusAtEnd(ui->edit_phone);
}

// ---- Transactions ---------------------------------------------------------------

void TFm_CounterShop::MemgerInfo(const TCustomerInfo& record)
{
    logOperation("MemgerInfo");
    // The incoming record replaces cInfo whole, and the screen goes to the save/use tab.
    cInfo = record;
    if (!ui->btn_saveuse->down())
        btn_saveuseClick();
    // is_tablet is set only by a record with a phone, which also fills the phone box and starts a
    // member lookup.
    is_tablet = false;
    if (!record.phone.isEmpty()) {
        is_tablet = true;
        ui->edit_phone->setText(FormatPhone(record.phone));
        startLookup(record.phone);
    }
    // A count of "" or "0" leaves the area's count as it is; e.g. "3" goes to setRecordCount.
    if (!record.count.isEmpty() && record.count != QStringLiteral("0"))
        m_area->setRecordCount(record.count);
    // A record with saveType false switches to use mode; true leaves the mode as it was rather
    // than forcing save.
    if (!record.saveType)
        radio_useClick();
}

void TFm_CounterShop::startLookup(const QString& phone)
{
    // Only the latest lookup is shown; an earlier one is asked to stop.
    if (MemberInfo)
        MemberInfo->EndThread();
    // Each lookup gets a new object; the old one is no longer held by MemberInfo, and its late
    // OnFinish fails the pointer check in MemberInfoFinish.
    MemberInfo = TMemberInfo::Create();
    MemberInfo->SetShopId(LoginInfo().ShopId);
    MemberInfo->SetMemberPhone(phone);
    connect(MemberInfo.get(), &TMemberInfo::OnFinish, this, &TFm_CounterShop::MemberInfoFinish);
    MemberInfo->StartThread();
}

void TFm_CounterShop::MemberInfoFinish(TMemberInfo* sender)
{
    // A finish from any object but the latest lookup is dropped, so a slow earlier lookup cannot
    // overwrite the current member.
    if (!sender || sender != MemberInfo.get())
        return;
    logOperation("MemberInfoFinish");
    ui->sex->setCaption(counter::SexCaption(sender->MemberSex()));
    ui->age->setCaption(counter::AgeCaption(sender->MemberAge()));
    cInfo.sex = sender->MemberSex();
    cInfo.age = sender->MemberAge();
    cInfo.level_id = sender->MemberLevelID();
    // The level picker's caption is reset rather than set; a level that came back goes to the area
    // instead.
    ui->level->resetCaption();
    if (!cInfo.level_id.isEmpty())
        m_area->applyMemberLevel(*sender);
    sender->EndThread();
}

void TFm_CounterShop::SaveFinish()
{
    logOperation("SaveFinish");
    // "temp_finish" and "temp_cancel" alike: the tablet's part is over.
    endDualPopup();
}

bool TFm_CounterShop::saveMode() const { return ui->radio_save->down(); }

void TFm_CounterShop::radio_saveClick()
{
    logOperation("radio_saveClick");
    // Clicking the chosen radio again does nothing; the two are always left opposite.
    if (ui->radio_save->down())
        return;
    ui->radio_save->setDown(true);
    ui->radio_use->setDown(false);
}

void TFm_CounterShop::radio_useClick()
{
    logOperation("radio_useClick");
    if (ui->radio_use->down())
        return;
    ui->radio_use->setDown(true);
    ui->radio_save->setDown(false);
}

void TFm_CounterShop::btn_confirmClick()
{
    // A tablet request arriving while the run's boxes are open waits until
    // the run has ended: it would otherwise replace the customer record the
    // run answers the tablet with, and be hidden with the screen.
    tablet::Turn turn;
    logOperation("btn_confirmClick");
    // Nothing is sent unless counter::PhoneComplete accepts the phone text; otherwise the refusal
    // shows and the cursor returns to the end of the phone box.
    if (!counter::PhoneComplete(ui->edit_phone->text())) {
        MsgBox(counter::kPhoneRefusal);
        focusAtEnd(ui->edit_phone);
        return;
    }
    if (!m_area->amountGiven())
        return;
    // The false passed to save() sets this apart from DualForm_Save's save(true).
    const bool ok = saveMode() ? m_area->save(false) : m_area->use();
    // With OP_PopupOpen the screen stays up and is cleared whether or not the request went
    // through; without it, only a success hides it and emits OnWaitBack, so a failed entry stays
    // for another try.
    if (LoginInfo().OP_PopupOpen) {
        FormClear();
    } else if (ok) {
        hide();
        Q_EMIT OnWaitBack();
    }
}

TCustomerInfo& TFm_CounterShop::requestRecord(const QString& countText)
{
    // cInfo is rebuilt from the phone text, the staff and option captions and the area's count,
    // and the same object is returned, so the request and the tablet replies in finishRequest use
    // one record.
    cInfo = counter::FillCustomer(
        cInfo, ui->edit_phone->text(), ui->staff->caption(), ui->option->caption(), countText);
    return cInfo;
}

bool TFm_CounterShop::finishRequest(const char* operation, const QString& reply, bool save, bool dual)
{
    const counter::Reply r = counter::ReadReply(reply);
    switch (r.kind) {
    case counter::Reply::Accepted:
        // A save made through the customer display (dual) shows no done message; a use always
        // shows one.
        if (save && !dual)
            MsgBox(counter::kSaveDone);
        else if (!save)
            MsgBox(counter::kUseDone);
        // Only a screen serving the tablet reports the outcome, with the amount's digits.
        if (is_tablet) {
            if (save)
                WSS_Save_OK(cInfo.phone, m_area->amountDigits());
            else
                WSS_Use_OK(cInfo.phone, m_area->amountDigits(), QString());
        }
        return true;
    case counter::Reply::Refused:
        if (is_tablet) {
            if (save)
                WSS_Save_Cancel(cInfo.phone);
            else
                WSS_Use_Cancel(cInfo.phone);
        }
        MsgBox(r.msg);
        return false;
    // An unreadable reply is logged with its parse error; it and a missing reply both end with the
    // network error message and false.
    case counter::Reply::Unreadable:
        WriteLog(QLatin1Char('[') + m_className + QLatin1Char('.') + QLatin1String(operation)
            + QStringLiteral("] err : ") + r.error);
        break;
    case counter::Reply::NoReply:
        break;
    }
    MsgBox(kNetworkErrorMessage);
    return false;
}

void TFm_CounterShop::sendTabletCancel()
{
    const QString digits = DigitsOnly(ui->edit_phone->text());
    // A phone box still at its start text, whose digits are "010", has no customer to cancel for.
    if (!is_tablet || digits == QStringLiteral("010"))
        return;
    if (saveMode())
        WSS_Save_Cancel(digits);
    else
        WSS_Use_Cancel(digits);
}

void TFm_CounterShop::btn_cancelClick()
{
    logOperation("btn_cancelClick");
    clearAction();
}

void TFm_CounterShop::clearAction()
{
    // The cancel goes out before the clear, because FormClear resets the phone box that
    // sendTabletCancel reads.
    sendTabletCancel();
    FormClear();
}

void TFm_CounterShop::btn_exitClick()
{
    logOperation("btn_exitClick");
    // Exit does nothing while the waiting popup is up; that popup ends only through its own
    // buttons.
    if (ui->Panel_DualPopup->isVisible())
        return;
    // Some areas want the window hidden before the tablet cancel is sent; the later hide does it
    // for the rest.
    if (m_area->traits().hideBeforeTabletCancel)
        hide();
    sendTabletCancel();
    hide();
    Q_EMIT OnWaitBack();
}

void TFm_CounterShop::closeEvent(QCloseEvent* event)
{
    // The window is never closed: the request acts as the close cross (the
    // customer display, when shown, takes it as its own cancel).
    event->ignore();
    // A close request on a hidden window does nothing.
    if (!isVisible())
        return;
    logOperation("FormCloseQuery");
    // With the customer display up, a close acts as the staff's cancel of the popup instead of an
    // exit.
    if (Fm_InputPhone && Fm_InputPhone->isVisible()) {
        WriteLog(QLatin1Char('[') + m_className + QStringLiteral(".FormClose] Fm_InputPhone"));
        btn_dualpopup_cancelClick();
        return;
    }
    btn_exitClick();
}

// ---- Tabs, settings, admin -----------------------------------------------------

void TFm_CounterShop::btn_saveuseClick()
{
    logOperation("btn_saveuseClick");
    // The tabs work like the radios: clicking the chosen tab does nothing; otherwise the lists
    // close, the tabs swap and MemberWebView shows the matching view.
    if (ui->btn_saveuse->down())
        return;
    hideLists();
    ui->btn_saveuse->setDown(true);
    ui->btn_member->setDown(false);
    MemberWebView();
}

void TFm_CounterShop::btn_memberClick()
{
    logOperation("btn_memberClick");
    if (ui->btn_member->down())
        return;
    hideLists();
    ui->btn_member->setDown(true);
    ui->btn_saveuse->setDown(false);
    MemberWebView();
}

void TFm_CounterShop::MemberWebView()
{
    logOperation("MemberWebView");
    // The member tab brings the panel to the top with the cursor in its search box; the other tab
    // hides it and returns focus to the start box.
    if (ui->btn_member->down()) {
        ui->memberPanel->show();
        ui->memberPanel->raise();
        focusAtEnd(ui->memberPanel->searchBox());
    } else {
        ui->memberPanel->hide();
        focusStartBox();
    }
}

void TFm_CounterShop::btn_settingClick()
{
    logOperation("btn_settingClick");
    bool logout = false;
    {
        // The dialog lives only as long as its use.
        TFm_Setting dialog(this);
        // exec() blocks until the dialog closes, so LogoutClose is read only after the staff has
        // finished with it.
        dialog.exec();
        logout = dialog.LogoutClose;
    }
    if (logout) {
        hide();
        Q_EMIT OnLogout();
        return;
    }
    // is_tablet is reset from the tablet setting, whatever record the screen holds.
    is_tablet = LoginInfo().OP_Tablet;
    Q_EMIT OnUseTablet();
}

void TFm_CounterShop::btn_adminClick()
{
    logOperation("btn_adminClick");
    ShowBrowser(URL_StoreLogin(LoginInfo().Token));
    // The screen then exits as the exit button does, tablet cancel included; with the waiting
    // popup up, this step does nothing.
    btn_exitClick();
}
