#include "CounterScreen.h"

#include "CustomerDisplay.h"
#include "MemoPopup.h"
#include "SettingsDialog.h"
#include "base/Browser.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "service/Addresses.h"
#include "service/MemberLookup.h"
#include "service/Transport.h"
#include "tablet/TabletMessages.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/CaptionLabel.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/PhoneBox.h"
#include "ui/widgets/PictureButton.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <iterator>

namespace {

QLabel* caption(
    QWidget* parent, const QString& text, const QFont& font, const QRect& place, Qt::Alignment align)
{
    auto* l = new TCaptionLabel(text, parent);
    l->setFont(font);
    l->setAlignment(align);
    l->setGeometry(place);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(skin::textDark().name()));
    // The face under the caption takes its clicks.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

void fillList(QListWidget* list, const QStringList& entries)
{
    list->clear();
    for (const QString& e : entries) {
        auto* item = new QListWidgetItem(e, list);
        item->setSizeHint(QSize(0, 35));
    }
}

} // namespace

TFm_CounterShop::TFm_CounterShop(const QString& className, QWidget* parent)
    : TCounterView(parent)
    , m_className(className)
{
    TLoginInfo::UseLoginInfo();
    skin::applyWindowLook(this, true);
    setFixedSize(724, 484);
    buildControls();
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
    if (!quietOperations.contains(name))
        WriteLog(QLatin1Char('[') + m_className + QLatin1Char('.') + name + QLatin1Char(']'));
}

// ---- Building ----------------------------------------------------------------

QListWidget* TFm_CounterShop::makeList(int x, int y, int width)
{
    auto* list = new QListWidget(this);
    list->setGeometry(x, y, width, 0);
    list->setFont(skin::captionFont(16));
    list->setFocusPolicy(Qt::NoFocus);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid %1; color: %2; }"
                                       "QListWidget::item:selected { background: %3; color: white; }")
                            .arg(skin::keyBorder().name(), skin::textDark().name(), skin::coral().name()));
    list->hide();
    return list;
}

TNimboImgButtom* TFm_CounterShop::makeFace(int x, int y, int w, int h, QLabel** label, const QString& text)
{
    const QPixmap face = skin::dropFace(QSize(w, h));
    TNimboImgButtom* bg = makeImageButton(this, face, face, x, y);
    bg->setCursor(Qt::PointingHandCursor);
    *label = caption(this, text, skin::captionFont(16), QRect(x + 6, y, w - 22, h), Qt::AlignCenter);
    return bg;
}

void TFm_CounterShop::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    skin::paintBody(p, QPoint(0, 67));
}

void TFm_CounterShop::buildControls()
{
    // The body is painted by the window (paintEvent); this area takes its clicks.
    Image1 = makeClickArea(this, QRect(0, 67, 724, 417));
    Image2 = makeImageButton(this, skin::titleBand(), skin::titleBand(), 0, 0);
    btn_exit = makeClickArea(this, QRect(656, 0, 68, 67));
    btn_exit->setCursor(Qt::PointingHandCursor);
    for (TNimboImgButtom* w : { Image1, Image2 })
        m_drag.attach(w);

    // The left column: two tabs and two buttons.
    const auto side = [this](const QRect& r, const QString& text) {
        TNimboImgButtom* b = makeImageButton(this, skin::sideButton(r.size(), text, false),
            skin::sideButton(r.size(), text, true), r.x(), r.y());
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    btn_saveuse = side(QRect(2, 68, 79, 126), QStringLiteral("적립/차감"));
    btn_member = side(QRect(2, 195, 79, 127), QStringLiteral("단골관리"));
    btn_setting = side(QRect(2, 323, 79, 79), QStringLiteral("설정"));
    btn_admin = side(QRect(2, 403, 79, 79), QStringLiteral("운영자\n어드민"));
    btn_saveuse->setGroupIndex(1);
    btn_member->setGroupIndex(1);
    btn_saveuse->setDown(true);
    holdDownWhilePressed(btn_setting);
    holdDownWhilePressed(btn_admin);

    Image5 = new QLabel(this);
    Image5->setPixmap(
        skin::textPicture(QStringLiteral("적립자"), skin::entryFont(15), skin::textDark(), QSize(54, 19)));
    Image5->setGeometry(103, 89, 54, 19);

    staff_bg = makeFace(168, 79, 263, 40, &staff_Label, counter::kStaffCaption);
    radio_save = makeImageButton(this, skin::choiceButton(QSize(104, 58), QStringLiteral("적립"), false),
        skin::choiceButton(QSize(104, 58), QStringLiteral("적립"), true), 93, 126);
    radio_use = makeImageButton(this, skin::choiceButton(QSize(104, 58), QStringLiteral("차감"), false),
        skin::choiceButton(QSize(104, 58), QStringLiteral("차감"), true), 197, 126);
    radio_save->setCursor(Qt::PointingHandCursor);
    radio_use->setCursor(Qt::PointingHandCursor);
    option_bg = makeFace(302, 135, 129, 40, &option_label, counter::kOptionCaption);

    img_phone = makeImageButton(
        this, skin::entryFrame(QSize(330, 50), false), skin::entryFrame(QSize(330, 50), true), 101, 188);
    edit_phone = new QLineEdit(this);
    edit_phone->setGeometry(117, 196, 299, 32);
    edit_phone->setFrame(false);
    edit_phone->setAlignment(Qt::AlignCenter);
    edit_phone->setFont(skin::entryFont(24, true));
    edit_phone->setPlaceholderText(QStringLiteral("휴대폰 번호"));
    edit_phone->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                                  .arg(skin::textDark().name()));
    edit_phone->setText(counter::kPhoneStart);
    acceptDigitsOnly(edit_phone, img_phone, QStringLiteral("-"));
    connect(edit_phone, &QLineEdit::textChanged, this, &TFm_CounterShop::edit_phoneChange);

    sex_bg = makeFace(100, 251, 70, 40, &sex_label, counter::kSexCaption);
    age_bg = makeFace(178, 251, 70, 40, &age_label, counter::kAgeCaption);
    level_bg = makeFace(257, 251, 174, 40, &level_label, counter::kLevelCaption);

    btn_cancel_dual = makeImageButton(this,
        skin::button(QSize(92, 56), QStringLiteral("CLEAR"), skin::ButtonKind::Cancel, 17),
        skin::button(QSize(92, 56), QStringLiteral("CLEAR"), skin::ButtonKind::Cancel, 17), 100, 410);
    btn_pass_dual = makeImageButton(this,
        skin::button(QSize(112, 56), QStringLiteral("고객에게 번호\n입력받기"), skin::ButtonKind::Dark, 14),
        skin::button(QSize(112, 56), QStringLiteral("고객에게 번호\n입력받기"), skin::ButtonKind::Dark, 14),
        199, 410);
    btn_confirm_dual = makeImageButton(this,
        skin::button(QSize(112, 56), QStringLiteral("확인"), skin::ButtonKind::Confirm, 20),
        skin::button(QSize(112, 56), QStringLiteral("확인"), skin::ButtonKind::Confirm, 20), 318, 410);
    for (TNimboImgButtom* b : { btn_cancel_dual, btn_pass_dual, btn_confirm_dual })
        b->setCursor(Qt::PointingHandCursor);

    const KeypadLayout keypad { { { 549, 369 }, { 469, 96 }, { 549, 96 }, { 630, 96 }, { 469, 187 },
                                    { 549, 187 }, { 630, 187 }, { 469, 278 }, { 549, 278 }, { 630, 278 } },
        { 469, 369 }, { 630, 369 } };
    const KeypadKeys keys = makeKeypad(
        this, keypad, [this](int d) { btn_keyClick(d); }, [this] { btn_key_clearClick(); },
        [this] { btn_key_backClick(); });
    std::copy(std::begin(keys.digits), std::end(keys.digits), std::begin(btn_key));
    btn_key_clear = keys.clear;
    btn_key_back = keys.back;

    // The drop-down lists lie above everything around them.
    staff_list = makeList(168, 118, 263);
    // No scroll bar here (the wheel still scrolls); the point screen shows one.
    staff_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    option_list = makeList(302, 174, 129);
    sex_list = makeList(100, 290, 70);
    age_list = makeList(178, 290, 70);
    level_list = makeList(257, 290, 174);
    fillList(sex_list, counter::sexEntries());
    fillList(age_list, counter::ageEntries());
    sex_list->resize(70, 76);
    age_list->resize(70, 180);

    Panel_Member = new QWidget(this);
    Panel_Member->setGeometry(89, 68, 366, 416);
    Panel_Member->hide();
    buildDualPopup();
    Panel_Benefit = new QWidget(this);
    Panel_Benefit->setGeometry(100, 100, 524, 300);
    Panel_Benefit->hide();
    block_img = makeClickArea(this, rect());
    block_img->hide();

    // Faces and captions: a click and a double click do the same.
    const auto onClick = [this](TNimboImgButtom* b, void (TFm_CounterShop::*handler)()) {
        connect(b, &TNimboImgButtom::clicked, this, handler);
        connect(b, &TNimboImgButtom::doubleClicked, this, handler);
    };
    onClick(staff_bg, &TFm_CounterShop::staff_bgClick);
    onClick(option_bg, &TFm_CounterShop::option_bgClick);
    onClick(sex_bg, &TFm_CounterShop::sex_bgClick);
    onClick(age_bg, &TFm_CounterShop::age_bgClick);
    onClick(level_bg, &TFm_CounterShop::level_bgClick);
    connect(staff_list, &QListWidget::itemClicked, this, &TFm_CounterShop::staff_listClick);
    connect(option_list, &QListWidget::itemClicked, this, &TFm_CounterShop::option_listClick);
    connect(sex_list, &QListWidget::itemClicked, this, &TFm_CounterShop::sex_listClick);
    connect(age_list, &QListWidget::itemClicked, this, &TFm_CounterShop::age_listClick);
    connect(level_list, &QListWidget::itemClicked, this, &TFm_CounterShop::level_listClick);

    connect(radio_save, &TNimboImgButtom::clicked, this, &TFm_CounterShop::radio_saveClick);
    connect(radio_use, &TNimboImgButtom::clicked, this, &TFm_CounterShop::radio_useClick);
    connect(btn_exit, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_exitClick);
    connect(btn_saveuse, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_saveuseClick);
    connect(btn_member, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_memberClick);
    connect(btn_setting, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_settingClick);
    connect(btn_admin, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_adminClick);
    connect(btn_cancel_dual, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_cancelClick);
    connect(btn_confirm_dual, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_confirmClick);
    connect(btn_pass_dual, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_pass_dualClick);
}

void TFm_CounterShop::buildDualPopup()
{
    Panel_DualPopup = new QWidget(this);
    Panel_DualPopup->setGeometry(0, 67, 724, 417);
    bg = new QLabel(Panel_DualPopup);
    bg->setPixmap(skin::dualPopupBack());
    bg->setGeometry(0, 0, 724, 417);
    bg_info = new QLabel(Panel_DualPopup);
    bg_info->setPixmap(skin::dualInfoBox());
    bg_info->setGeometry(81, 91, 550, 147);
    const auto red = [this](int pixelSize) {
        auto* l = new QLabel(Panel_DualPopup);
        l->setFont(skin::entryFont(pixelSize, true));
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(skin::coral().name()));
        return l;
    };
    lb_dualpopup_point = red(31);
    lb_dualpopup_point->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_point = red(31);
    lb_point->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(skin::textDark().name()));
    lb_dualpopup_phone = red(31);
    lb_dualpopup_phone->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    img_text = new QLabel(Panel_DualPopup);
    img_text->setPixmap(skin::dualHint());
    img_text->setGeometry(0, 250, 724, 72);
    btn_dualpopup_cancel = makeImageButton(Panel_DualPopup,
        skin::button(QSize(152, 56), QStringLiteral("적립 취소"), skin::ButtonKind::Cancel, 20),
        skin::button(QSize(152, 56), QStringLiteral("적립 취소"), skin::ButtonKind::Cancel, 20), 81, 328);
    btn_dualpopup_confirm = makeImageButton(Panel_DualPopup,
        skin::button(QSize(152, 56), QStringLiteral("적립 처리"), skin::ButtonKind::Confirm, 20),
        skin::button(QSize(152, 56), QStringLiteral("적립 처리"), skin::ButtonKind::Confirm, 20), 479, 328);
    for (TNimboImgButtom* b : { btn_dualpopup_cancel, btn_dualpopup_confirm })
        b->setCursor(Qt::PointingHandCursor);
    connect(
        btn_dualpopup_cancel, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_dualpopup_cancelClick);
    connect(
        btn_dualpopup_confirm, &TNimboImgButtom::clicked, this, &TFm_CounterShop::btn_dualpopup_confirmClick);
    Panel_DualPopup->hide();
}

void TFm_CounterShop::raiseOverlays()
{
    // The lists open over the amount area; the blocker covers everything.
    for (QWidget* w : std::initializer_list<QWidget*> { staff_list, option_list, sex_list, age_list,
             level_list, Panel_Member, Panel_DualPopup, Panel_Benefit, block_img })
        w->raise();
}

void TFm_CounterShop::acceptDigitsOnly(QLineEdit* edit, TNimboImgButtom* frame, const QString& separators)
{
    KeepDigits(edit, separators);
    m_entryFrames.insert(edit, frame);
    edit->installEventFilter(this);
}

void TFm_CounterShop::showKeypadTarget()
{
    const QLineEdit* target = keypadTarget();
    for (auto it = m_entryFrames.cbegin(); it != m_entryFrames.cend(); ++it)
        it.value()->setDown(it.key() == target);
}

bool TFm_CounterShop::eventFilter(QObject* watched, QEvent* event)
{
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
    fillList(option_list, li.OptionList);
    if (!li.OptionList.isEmpty())
        option_list->resize(option_list->width(), counter::ListHeight(int(li.OptionList.size())));
    fillList(staff_list, li.StaffList);
    if (!li.StaffList.isEmpty()) {
        staff_list->resize(staff_list->width(), counter::ListHeight(int(li.StaffList.size())));
        // The staff caption keeps the last choice for the life of the screen.
        staff_Label->setText(li.StaffList.first());
    }
}

void TFm_CounterShop::showEvent(QShowEvent* event)
{
    TCounterView::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (event->spontaneous())
        return;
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
    radio_save->setDown(true);
    radio_use->setDown(false);
    block_img->hide();
    FormClear();
    Clear_membergrid();
    btn_saveuseClick();
    hideLists();
    if (edit_search)
        edit_search->clear();
    focusStartBox();
}

void TFm_CounterShop::FormClear()
{
    logOperation("FormClear");
    clearPhoneEntry();
    clearAmounts();
    if (m_clearHidesLists)
        hideLists();
    lockDualInput(false);
    focusStartBox();
}

void TFm_CounterShop::clearPhoneEntry()
{
    edit_phone->setText(counter::kPhoneStart);
    sex_label->setText(counter::kSexCaption);
    age_label->setText(counter::kAgeCaption);
    level_label->setText(counter::kLevelCaption);
    option_label->setText(counter::kOptionCaption);
    cInfo.sex.clear();
    cInfo.age.clear();
    cInfo.level_id.clear();
    option_list->setCurrentRow(-1);
    phoneEntryCleared();
}

void TFm_CounterShop::focusStartBox() { focusAtEnd(edit_phone); }

void TFm_CounterShop::focusAtEnd(QLineEdit* edit)
{
    if (!edit)
        return;
    edit->setFocus();
    edit->setCursorPosition(int(edit->text().size()));
    // An inactive window moves its focus without focus events.
    showKeypadTarget();
}

// ---- Keypad and phone box --------------------------------------------------------

void TFm_CounterShop::edit_phoneChange() { FormatPhoneBox(edit_phone, m_formatting); }

QLineEdit* TFm_CounterShop::keypadTarget() const
{
    // The keys never take the focus, so the box that had it keeps it.
    QWidget* focused = focusWidget();
    if (QLineEdit* amount = amountTarget(focused))
        return amount;
    if (edit_search && focused == edit_search)
        return edit_search;
    return edit_phone;
}

void TFm_CounterShop::btn_keyClick(int digit)
{
    QLineEdit* target = keypadTarget();
    target->setText(target->text() + QString::number(digit));
    target->setCursorPosition(int(target->text().size()));
}

void TFm_CounterShop::btn_key_backClick()
{
    logOperation("btn_key_backClick");
    QLineEdit* target = keypadTarget();
    target->setText(counter::KeypadBack(target->text()));
    target->setCursorPosition(int(target->text().size()));
}

void TFm_CounterShop::btn_key_clearClick()
{
    logOperation("btn_key_clearClick");
    QLineEdit* target = keypadTarget();
    if (target != edit_phone) {
        clearAmountBox(target);
        return;
    }
    // Only the customer's side: the count or the amount and points stay.
    clearPhoneEntry();
    focusAtEnd(edit_phone);
}

// ---- Pickers -----------------------------------------------------------------

void TFm_CounterShop::hideLists(QListWidget* except)
{
    for (QListWidget* list : { staff_list, option_list, sex_list, age_list, level_list }) {
        if (list != except)
            list->hide();
    }
}

void TFm_CounterShop::toggleList(QListWidget* list)
{
    hideLists(list);
    list->setVisible(!list->isVisible());
    if (list->isVisible())
        list->raise();
}

void TFm_CounterShop::staff_bgClick()
{
    logOperation("staff_bgClick");
    if (LoginInfo().StaffList.size() > 1)
        toggleList(staff_list);
    else
        hideLists();
}

void TFm_CounterShop::option_bgClick()
{
    logOperation("option_bgClick");
    if (!LoginInfo().OptionList.isEmpty())
        toggleList(option_list);
    else
        hideLists();
}

void TFm_CounterShop::sex_bgClick()
{
    logOperation("sex_bgClick");
    toggleList(sex_list);
}

void TFm_CounterShop::age_bgClick()
{
    logOperation("age_bgClick");
    toggleList(age_list);
}

void TFm_CounterShop::level_bgClick()
{
    logOperation("level_bgClick");
    const QStringList& levels = LoginInfo().LevelList;
    if (level_list->count() != levels.size()) {
        QStringList shown;
        for (const QString& entry : levels)
            shown << counter::LevelEntryText(entry, levelUnit());
        fillList(level_list, shown);
    }
    level_list->resize(level_list->width(), counter::ListHeight(int(levels.size())));
    toggleList(level_list);
}

void TFm_CounterShop::staff_listClick()
{
    logOperation("staff_listClick");
    staff_list->hide();
    const QListWidgetItem* item = staff_list->currentItem();
    staff_Label->setText(item ? item->text() : counter::kStaffCaption);
}

void TFm_CounterShop::option_listClick()
{
    logOperation("option_listClick");
    option_list->hide();
    const QListWidgetItem* item = option_list->currentItem();
    if (!item) {
        option_label->setText(counter::kOptionCaption);
        return;
    }
    if (item->text() != counter::kDirectEntry) {
        option_label->setText(item->text());
        return;
    }
    TFm_Popup popup(this);
    popup.PopupView_OptionMemo(option_memo);
    if (popup.exec() == TFm_Popup::ResultOk && !popup.save_option_memo.isEmpty()) {
        option_memo = popup.save_option_memo;
        option_label->setText(option_memo);
    } else {
        option_list->setCurrentRow(-1);
        option_label->setText(counter::kOptionCaption);
    }
}

void TFm_CounterShop::sex_listClick()
{
    logOperation("sex_listClick");
    sex_list->hide();
    const int row = sex_list->currentRow();
    const QListWidgetItem* item = sex_list->currentItem();
    sex_label->setText(item ? item->text() : counter::kSexCaption);
    cInfo.sex = counter::SexCode(row);
}

void TFm_CounterShop::age_listClick()
{
    logOperation("age_listClick");
    age_list->hide();
    const int row = age_list->currentRow();
    const QListWidgetItem* item = age_list->currentItem();
    age_label->setText(item ? item->text() : counter::kAgeCaption);
    cInfo.age = counter::AgeCode(row);
}

void TFm_CounterShop::level_listClick()
{
    logOperation("level_listClick");
    level_list->hide();
    const QListWidgetItem* item = level_list->currentItem();
    const int row = level_list->currentRow();
    const QStringList& levels = LoginInfo().LevelList;
    if (!item || row < 0 || row >= levels.size()) {
        level_label->setText(counter::kLevelCaption);
        return;
    }
    level_label->setText(item->text());
    cInfo.level_id = counter::LevelId(levels.at(row));
    applyPickedLevel(levels.at(row));
}

// ---- Transactions ---------------------------------------------------------------

void TFm_CounterShop::MemgerInfo(const TCustomerInfo& record)
{
    logOperation("MemgerInfo");
    cInfo = record;
    if (!btn_saveuse->down())
        btn_saveuseClick();
    is_tablet = false;
    if (!record.phone.isEmpty()) {
        is_tablet = true;
        edit_phone->setText(FormatPhone(record.phone));
        startLookup(record.phone);
    }
    if (!record.count.isEmpty() && record.count != QStringLiteral("0"))
        setRecordCount(record.count);
    if (!record.saveType)
        radio_useClick();
}

void TFm_CounterShop::startLookup(const QString& phone)
{
    // Only the latest lookup is shown; an earlier one is asked to stop.
    if (MemberInfo)
        MemberInfo->EndThread();
    MemberInfo = TMemberInfo::Create();
    MemberInfo->SetShopId(LoginInfo().ShopId);
    MemberInfo->SetMemberPhone(phone);
    connect(MemberInfo.get(), &TMemberInfo::OnFinish, this, &TFm_CounterShop::MemberInfoFinish);
    MemberInfo->StartThread();
}

void TFm_CounterShop::MemberInfoFinish(TMemberInfo* sender)
{
    if (!sender || sender != MemberInfo.get())
        return;
    logOperation("MemberInfoFinish");
    sex_label->setText(counter::SexCaption(sender->MemberSex()));
    age_label->setText(counter::AgeCaption(sender->MemberAge()));
    cInfo.sex = sender->MemberSex();
    cInfo.age = sender->MemberAge();
    cInfo.level_id = sender->MemberLevelID();
    level_label->setText(counter::kLevelCaption);
    if (!cInfo.level_id.isEmpty())
        applyMemberLevel(*sender);
    sender->EndThread();
}

void TFm_CounterShop::SaveFinish()
{
    logOperation("SaveFinish");
    // "temp_finish" and "temp_cancel" alike: the tablet's part is over.
    endDualPopup();
}

bool TFm_CounterShop::saveMode() const { return radio_save->down(); }

void TFm_CounterShop::radio_saveClick()
{
    logOperation("radio_saveClick");
    if (radio_save->down())
        return;
    radio_save->setDown(true);
    radio_use->setDown(false);
}

void TFm_CounterShop::radio_useClick()
{
    logOperation("radio_useClick");
    if (radio_use->down())
        return;
    radio_use->setDown(true);
    radio_save->setDown(false);
}

void TFm_CounterShop::btn_confirmClick()
{
    logOperation("btn_confirmClick");
    if (!counter::PhoneComplete(edit_phone->text())) {
        MsgBox(counter::kPhoneRefusal);
        focusAtEnd(edit_phone);
        return;
    }
    if (!amountGiven())
        return;
    const bool ok = saveMode() ? saveRequest() : useRequest();
    if (LoginInfo().OP_PopupOpen) {
        FormClear();
    } else if (ok) {
        hide();
        Q_EMIT OnWaitBack();
    }
}

bool TFm_CounterShop::finishRequest(const char* operation, const QString& reply, bool save, bool dual)
{
    const counter::Reply r = counter::ReadReply(reply);
    switch (r.kind) {
    case counter::Reply::Accepted:
        if (save && !dual)
            MsgBox(counter::kSaveDone);
        else if (!save)
            MsgBox(counter::kUseDone);
        if (is_tablet) {
            if (save)
                WSS_Save_OK(cInfo.phone, amountDigits());
            else
                WSS_Use_OK(cInfo.phone, amountDigits(), QString());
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
    const QString digits = DigitsOnly(edit_phone->text());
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
    sendTabletCancel();
    FormClear();
}

void TFm_CounterShop::btn_exitClick()
{
    logOperation("btn_exitClick");
    if (Panel_DualPopup->isVisible())
        return;
    if (m_hideBeforeTabletCancel)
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
    if (!isVisible())
        return;
    logOperation("FormCloseQuery");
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
    if (btn_saveuse->down())
        return;
    hideLists();
    btn_saveuse->setDown(true);
    btn_member->setDown(false);
    MemberWebView();
}

void TFm_CounterShop::btn_memberClick()
{
    logOperation("btn_memberClick");
    if (btn_member->down())
        return;
    hideLists();
    btn_member->setDown(true);
    btn_saveuse->setDown(false);
    MemberWebView();
}

void TFm_CounterShop::MemberWebView()
{
    logOperation("MemberWebView");
    if (btn_member->down()) {
        Panel_Member->show();
        Panel_Member->raise();
        focusAtEnd(edit_search);
    } else {
        Panel_Member->hide();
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
        dialog.exec();
        logout = dialog.LogoutClose;
    }
    if (logout) {
        hide();
        Q_EMIT OnLogout();
        return;
    }
    is_tablet = LoginInfo().OP_Tablet;
    Q_EMIT OnUseTablet();
}

void TFm_CounterShop::btn_adminClick()
{
    logOperation("btn_adminClick");
    ShowBrowser(URL_StoreLogin(LoginInfo().Token));
    btn_exitClick();
}

// ---- Customer display and tablet hand-over --------------------------------------

void TFm_CounterShop::dualLog(const QString& text) const
{
    WriteLog(QLatin1Char('[') + m_className + QLatin1Char('.') + text);
}

void TFm_CounterShop::btn_pass_dualClick()
{
    logOperation("btn_pass_dualClick");
    if (!saveMode()) {
        MsgBox(QStringLiteral("적립시에만 사용 가능한 버튼입니다.\r\n(차감시 사용불가)"));
        return;
    }
    if (!amountGiven())
        return;
    const TLoginInfo& li = LoginInfo();
    if (li.OP_DualMonitor) {
        dualLog(QStringLiteral("btn_pass_dualClick] 듀얼모니터"));
        DualSave();
    } else if (li.OP_Tablet) {
        dualLog(QStringLiteral("btn_pass_dualClick] 태블릿역적립"));
        if (WSS_CheckOpen())
            TempSave();
    } else {
        dualLog(QStringLiteral("btn_pass_dualClick] "));
        MsgBox(QStringLiteral("설정에서 듀얼 모니터 혹은 태블릿 사용을 선택하세요."));
    }
}

void TFm_CounterShop::lockDualInput(bool locked)
{
    if (!m_dualLocksInput)
        return;
    edit_phone->setEnabled(!locked);
    dualAmountBox()->setEnabled(!locked);
}

void TFm_CounterShop::DualPopupView(bool dual)
{
    logOperation("DualPopupView");
    lockDualInput(true);
    Panel_DualPopup->show();
    Panel_DualPopup->raise();
    lb_dualpopup_point->setText(dualAmountBox()->text());
    lb_point->setText(dualUnit());
    // Monitor way: the hint and both buttons; tablet way: the box lower, cancel only.
    const int shift = dual ? 0 : 24;
    img_text->setVisible(dual);
    btn_dualpopup_cancel->move(dual ? QPoint(81, 328) : QPoint(279, 312));
    btn_dualpopup_confirm->setVisible(dual);
    bg_info->move(81, 91 + shift);
    lb_dualpopup_point->setGeometry(m_dualPointRight - 300, 112 + shift, 300, 40);
    lb_point->setGeometry(m_dualPointRight + 4, 112 + shift, 40, 40);
    lb_dualpopup_phone->setGeometry(597 - 360, 179 + shift, 360, 40);
    lb_dualpopup_phone->setText(dual ? counter::kPhoneStart : QStringLiteral("-"));
}

void TFm_CounterShop::DualSave()
{
    logOperation("DualSave");
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int mine = std::max<int>(0, int(screens.indexOf(screen())));
    DualPopupView(true);
    if (screens.size() < 2)
        return;
    // A new display for every start; the last one (closed by itself) goes.
    delete Fm_InputPhone.data();
    QScreen* target = screens.at(mine == 1 ? 0 : 1);
    auto* display = new TFm_InputPhone();
    Fm_InputPhone = display;
    // The whole of the target monitor, set before the window exists (a
    // monitor may belong to another X screen).
    display->setScreen(target);
    display->setGeometry(target->geometry());
    display->save_point = dualAmountBox()->text();
    connect(display, &TFm_InputPhone::OnInputNum, this, &TFm_CounterShop::DualForm_InputNum);
    connect(display, &TFm_InputPhone::OnFormClose, this, &TFm_CounterShop::DualForm_Close);
    connect(display, &TFm_InputPhone::OnSave, this, &TFm_CounterShop::DualForm_Save);
    display->show();
}

void TFm_CounterShop::TempSave()
{
    logOperation("TempSave");
    WSS_Temp_Save(DigitsOnly(dualAmountBox()->text()));
    DualPopupView(false);
}

void TFm_CounterShop::DualForm_InputNum(QLineEdit* sender)
{
    if (!sender)
        return;
    dualLog(QStringLiteral("DualForm_InputNum] 듀얼메인 : 번호받기 ") + sender->text());
    lb_dualpopup_phone->setText(sender->text());
}

void TFm_CounterShop::btn_dualpopup_confirmClick()
{
    logOperation("btn_dualpopup_confirmClick");
    DualForm_Save();
}

void TFm_CounterShop::DualForm_Save()
{
    dualLog(QStringLiteral("DualForm_Save] 듀얼메인 : 적립하기"));
    edit_phone->setText(lb_dualpopup_phone->text());
    if (!counter::PhoneComplete(edit_phone->text())) {
        MsgBox(counter::kPhoneRefusal);
        return;
    }
    // The display may be gone (closed by the staff's cancel meanwhile).
    QPointer<TFm_InputPhone> display = Fm_InputPhone;
    if (display)
        display->Saving();
    const bool ok = dualSaveRequest();
    if (display) {
        // Both end the popup through OnFormClose.
        if (ok)
            display->SaveFinished();
        else
            display->SaveFailed();
    } else {
        DualForm_Close();
    }
    lockDualInput(false);
}

void TFm_CounterShop::DualForm_Close()
{
    dualLog(QStringLiteral("DualForm_Close] 듀얼메인 : 고객이 직접 적립하기 완료"));
    endDualPopup();
}

void TFm_CounterShop::endDualPopup()
{
    Panel_DualPopup->hide();
    lockDualInput(false);
    if (LoginInfo().OP_PopupOpen) {
        FormClear();
    } else {
        hide();
        Q_EMIT OnWaitBack();
    }
}

void TFm_CounterShop::btn_dualpopup_cancelClick()
{
    dualLog(QStringLiteral("btn_dualpopup_cancelClick] 듀얼메인 : 직원이 강제로 취소"));
    if (LoginInfo().OP_DualMonitor) {
        clearAction();
    } else {
        FormClear();
        WSS_Temp_Cancel();
    }
    Panel_DualPopup->hide();
    lockDualInput(false);
    if (Fm_InputPhone) {
        Fm_InputPhone->hide();
        Fm_InputPhone->deleteLater();
    }
    Fm_InputPhone = nullptr;
}
