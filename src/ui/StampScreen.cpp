#include "StampScreen.h"

#include "base/ErrorManager.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "logic/MemberRows.h"
#include "service/MemberLookup.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/PictureButton.h"

#include <QListWidget>
#include <QPainter>

#include <QLabel>
#include <QLineEdit>

TFm_StampShop::TFm_StampShop(QWidget* parent)
    : TFm_CounterShop(QStringLiteral("TFm_StampShop"), parent)
{
    // This screen writes no line for these handlers.
    quietOperations = { QStringLiteral("radio_saveClick"), QStringLiteral("radio_useClick"),
        QStringLiteral("age_bgClick"), QStringLiteral("age_listClick"), QStringLiteral("level_bgClick"),
        QStringLiteral("level_listClick"), QStringLiteral("btn_searchClick"),
        QStringLiteral("edit_findmemberKeyDown"), QStringLiteral("grid_memberClickCell") };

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
    edit_stamp->setGeometry(197, 323, 150, 48);
    edit_stamp->setFrame(false);
    edit_stamp->setAlignment(Qt::AlignCenter);
    edit_stamp->setFont(skin::entryFont(32, true));
    edit_stamp->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                                  .arg(skin::textDark().name()));
    // 18 digits always fit the count arithmetic.
    edit_stamp->setMaxLength(18);
    edit_stamp->setText(QStringLiteral("1"));
    acceptDigitsOnly(edit_stamp, img_stamp);
    connect(btn_minus, &TNimboImgButtom::clicked, this, &TFm_StampShop::btn_minusClick);
    connect(btn_plus, &TNimboImgButtom::clicked, this, &TFm_StampShop::btn_plusClick);

    bmp_membtn = skin::gridBitmap(QStringLiteral("save_btn"));
    bmp_usebtn = skin::gridBitmap(QStringLiteral("use_btn"));
    bmp_edit = skin::gridBitmap(QStringLiteral("stamp_edit_btn"));
    hostMemberPanel(memberpanel::StampLayout(), bmp_membtn, bmp_usebtn, bmp_edit);
    buildBenefitPanel();
    raiseOverlays();
    FormCreate();
}

QLineEdit* TFm_StampShop::amountTarget(QWidget* focused) const
{
    return focused == edit_stamp ? edit_stamp : nullptr;
}

void TFm_StampShop::clearAmountBox(QLineEdit* box)
{
    if (box == edit_stamp)
        edit_stamp->setText(QStringLiteral("1"));
    else
        box->clear();
}

void TFm_StampShop::clearAmounts() { edit_stamp->setText(QStringLiteral("1")); }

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

void TFm_StampShop::fillRequest()
{
    cInfo = counter::FillCustomer(
        cInfo, edit_phone->text(), staff_Label->text(), option_label->text(), edit_stamp->text());
}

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

void TFm_StampShop::pickedMemberAmounts() { edit_stamp->setText(QStringLiteral("1")); }

void TFm_StampShop::memberBenefitClick(const QString& phone) { StampUse(phone); }

// ---- Benefit panel ---------------------------------------------------------------

void TFm_StampShop::buildBenefitPanel()
{
    Panel_Benefit->resize(405, 330);
    auto* panel = new QFrame(Panel_Benefit);
    Panel_StampUse = panel;
    panel->setObjectName(QStringLiteral("Panel_StampUse"));
    panel->setGeometry(0, 0, 405, 330);
    panel->setStyleSheet(QStringLiteral("QFrame#Panel_StampUse { background: white; border: 1px solid %1; }")
                             .arg(skin::keyBorder().name()));
    QPixmap band(400, skin::kSmallTitleHeight);
    band.fill(skin::smallTitle());
    {
        QPainter p(&band);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        p.setFont(skin::captionFont(17, true));
        p.drawText(QRect(10, 11, 110, 22), Qt::AlignLeft | Qt::AlignVCenter, stampbenefit::kPanelTitle);
    }
    img_stampuse_title = makeImageButton(panel, band, band, 0, 0);
    lb_phone_stampuse = new QLabel(panel);
    lb_phone_stampuse->setGeometry(120, 15, 200, 16);
    lb_phone_stampuse->setFont(skin::captionFont(13));
    lb_phone_stampuse->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lb_phone_stampuse->setAttribute(Qt::WA_TransparentForMouseEvents);
    btn_stampuseclose = makeImageButton(panel, skin::closeCross(), skin::closeCross(), 365, 8);
    btn_stampuseclose->setCursor(Qt::PointingHandCursor);

    cb_stampuse = new QListWidget(panel);
    cb_stampuse->setGeometry(12, 53, 380, 188);
    cb_stampuse->setFont(skin::captionFont(16));
    cb_stampuse->setFocusPolicy(Qt::NoFocus);
    cb_stampuse->setMouseTracking(false);
    cb_stampuse->setWordWrap(false);
    cb_stampuse->setUniformItemSizes(true);
    cb_stampuse->setStyleSheet(
        QStringLiteral("QListWidget { background: white; border: 1px solid %1; color: %2; }"
                       "QListWidget::item:selected { background: #E3E3E3; color: %2; }")
            .arg(skin::keyBorder().name(), skin::textDark().name()));

    lb_stampuse_note = new QLabel(QStringLiteral("※ ") + stampbenefit::kOnePerCard, panel);
    lb_stampuse_note->setGeometry(14, 249, 380, 16);
    lb_stampuse_note->setFont(skin::captionFont(13));
    lb_stampuse_note->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(skin::coral().name()));
    lb_stampuse_note->installEventFilter(this);

    const QSize size(111, 39);
    btn_stampuse_cancel
        = makeImageButton(panel, skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel, 19),
            skin::button(size, QStringLiteral("취소"), skin::ButtonKind::Cancel, 19), 79, 272);
    btn_stampuse
        = makeImageButton(panel, skin::button(size, QStringLiteral("확인"), skin::ButtonKind::Confirm, 19),
            skin::button(size, QStringLiteral("확인"), skin::ButtonKind::Confirm, 19), 212, 272);
    btn_stampuse_cancel->setCursor(Qt::PointingHandCursor);
    btn_stampuse->setCursor(Qt::PointingHandCursor);

    m_drag.attach(img_stampuse_title);
    connect(btn_stampuseclose, &TNimboImgButtom::clicked, this, &TFm_StampShop::btn_stampusecloseClick);
    connect(btn_stampuse_cancel, &TNimboImgButtom::clicked, this, &TFm_StampShop::btn_stampusecloseClick);
    connect(btn_stampuse, &TNimboImgButtom::clicked, this, &TFm_StampShop::btn_stampuseClick);
}

bool TFm_StampShop::eventFilter(QObject* watched, QEvent* event)
{
    // The note drags the window like the title bar.
    if (watched == lb_stampuse_note && m_drag.handleEvent(lb_stampuse_note, event))
        return true;
    return TFm_CounterShop::eventFilter(watched, event);
}

void TFm_StampShop::BtnEnable(bool show)
{
    logOperation("BtnEnable");
    block_img->setVisible(show);
    if (show) {
        // The blocker swallows every click but the panel's.
        block_img->raise();
        Panel_Benefit->raise();
    }
}

void TFm_StampShop::StampUse(const QString& phone)
{
    logOperation("StampUse");
    const stampbenefit::ListReply r = stampbenefit::ReadBenefitList(POST_StampBenefitList(phone));
    switch (r.kind) {
    case stampbenefit::ListReply::NoReply:
        MsgBox(kNetworkErrorMessage);
        return;
    case stampbenefit::ListReply::Unreadable:
        WriteLog(QStringLiteral("[TFm_StampShop.StampUse] err : ") + r.error);
        MsgBox(kNetworkErrorMessage);
        return;
    case stampbenefit::ListReply::Refused:
        MsgBox(r.msg);
        return;
    case stampbenefit::ListReply::Empty:
        MsgBox(stampbenefit::kNoBenefit);
        return;
    case stampbenefit::ListReply::Listed:
        break;
    }
    Panel_Benefit->show();
    BtnEnable(true);
    Panel_Member->setEnabled(false);
    lb_phone_stampuse->setText(QLatin1Char('(') + FormatPhone(phone) + QLatin1Char(')'));
    StampUse_View(r.lines);
}

void TFm_StampShop::StampUse_View(const QVector<stampbenefit::Line>& lines)
{
    logOperation("StampUse_View");
    stamp_benefit_list.clear();
    m_benefitTexts.clear();
    cb_stampuse->clear();
    for (const stampbenefit::Line& line : lines) {
        auto* item = new QListWidgetItem(line.text, cb_stampuse);
        item->setSizeHint(QSize(0, 40));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        stamp_benefit_list << line.key;
        m_benefitTexts << line.text;
    }
    if (cb_stampuse->count() > 0) {
        cb_stampuse->setCurrentRow(0);
        cb_stampuse->item(0)->setCheckState(Qt::Checked);
    }
}

void TFm_StampShop::btn_stampuseClick()
{
    logOperation("btn_stampuseClick");
    if (cb_stampuse->currentRow() < 0)
        return;
    QVector<stampbenefit::Line> ticked;
    QStringList keys;
    for (int i = 0; i < cb_stampuse->count() && i < stamp_benefit_list.size(); ++i) {
        if (cb_stampuse->item(i)->checkState() != Qt::Checked)
            continue;
        ticked.push_back({ m_benefitTexts.at(i), stamp_benefit_list.at(i) });
        keys << stamp_benefit_list.at(i);
    }
    if (!stampbenefit::OnePerCard(keys)) {
        MsgBox(stampbenefit::kOnePerCard);
        return;
    }
    if (!stampbenefit::UseTicked(cInfo, DigitsOnly(lb_phone_stampuse->text()), ticked,
            QStringLiteral("TFm_StampShop.btn_stampuseClick")))
        return;
    // The balances changed: the same search again.
    Clear_membergrid();
    FindMember_GQL();
    btn_stampusecloseClick();
}

void TFm_StampShop::btn_stampusecloseClick()
{
    logOperation("btn_stampusecloseClick");
    Panel_Benefit->hide();
    Panel_Member->setEnabled(true);
    BtnEnable(false);
    lb_phone_stampuse->clear();
    focusAtEnd(edit_search);
    stamp_benefit_list.clear();
    m_benefitTexts.clear();
}
