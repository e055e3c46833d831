#include "PointScreen.h"

#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "logic/MemberRows.h"
#include "service/MemberLookup.h"
#include "service/Requests.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/PictureButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

QLineEdit* amountBox(QWidget* parent, int y)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(177, y, 217, 26);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFont(skin::entryFont(20, true));
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                            .arg(skin::textDark().name()));
    // 19 digits with their separators: the largest amount a 64-bit number holds.
    edit->setMaxLength(25);
    return edit;
}

QLabel* captionImage(QWidget* parent, const QString& text, const QRect& place)
{
    auto* l = new QLabel(parent);
    l->setPixmap(skin::textPicture(text, skin::entryFont(15), skin::textDark(), place.size()));
    l->setGeometry(place);
    return l;
}

} // namespace

TFm_PointShop::TFm_PointShop(QWidget* parent)
    : TFm_CounterShop(QStringLiteral("TFm_PointShop"), parent)
{
    m_clearHidesLists = false;
    m_hideBeforeTabletCancel = true;
    m_dualLocksInput = true;
    m_dualPointRight = 575;

    Image3 = captionImage(this, QStringLiteral("금액"), QRect(121, 315, 36, 19));
    Image4 = captionImage(this, QStringLiteral("포인트"), QRect(103, 362, 53, 19));
    edit_price_bg = makeImageButton(
        this, skin::entryFrame(QSize(263, 40), false), skin::entryFrame(QSize(263, 40), true), 168, 304);
    edit_point_bg = makeImageButton(
        this, skin::entryFrame(QSize(263, 40), false), skin::entryFrame(QSize(263, 40), true), 168, 352);
    edit_price = amountBox(this, 311);
    edit_point = amountBox(this, 359);
    // Points are a 32-bit number: ten digits with their separators.
    edit_point->setMaxLength(13);
    acceptDigitsOnly(edit_price, edit_price_bg, QStringLiteral(","));
    acceptDigitsOnly(edit_point, edit_point_bg, QStringLiteral(","));
    connect(edit_price, &QLineEdit::textChanged, this, &TFm_PointShop::edit_priceChange);
    connect(edit_point, &QLineEdit::textChanged, this, &TFm_PointShop::edit_pointChange);

    for (QLabel* l : { sex_label, age_label, level_label })
        l->setFont(skin::captionFont(15));
    // The one list with a scroll bar.
    staff_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    edit_phone->setPlaceholderText(QString());

    bmp_membtn = skin::gridBitmap(QStringLiteral("save_btn"));
    bmp_edit = skin::gridBitmap(QStringLiteral("point_edit_btn"));
    // A point shop's member rows have no benefit column.
    hostMemberPanel(memberpanel::PointLayout(), bmp_membtn, QPixmap(), bmp_edit);
    raiseOverlays();
    shopPercent();
    FormCreate();
}

void TFm_PointShop::pickedMemberAmounts()
{
    edit_price->clear();
    edit_point->clear();
    shopPercent();
}

QLineEdit* TFm_PointShop::amountTarget(QWidget* focused) const
{
    if (focused == edit_point)
        return edit_point;
    return focused == edit_price ? edit_price : nullptr;
}

void TFm_PointShop::clearAmountBox(QLineEdit* box) { box->clear(); }

void TFm_PointShop::setPercent(double percent, const QString& hintText)
{
    CurPercent = percent;
    edit_point->setPlaceholderText(counter::PercentHint(hintText));
}

void TFm_PointShop::shopPercent()
{
    const double shop = LoginInfo().Percent;
    setPercent(shop, counter::PercentText(shop));
}

void TFm_PointShop::clearAmounts()
{
    edit_price->clear();
    edit_point->clear();
}

// A new customer's number: the shop's percentage until a level is known.
void TFm_PointShop::phoneEntryCleared() { shopPercent(); }

bool TFm_PointShop::amountGiven()
{
    // Points beyond the 32-bit range are refused like no points at all.
    if (counter::PointsGiven(edit_point->text()))
        return true;
    MsgBox(counter::kPointRefusal);
    focusAtEnd(edit_point);
    return false;
}

void TFm_PointShop::setRecordCount(const QString& count) { edit_point->setText(count); }

QString TFm_PointShop::amountDigits() const { return DigitsOnly(edit_point->text()); }

QString TFm_PointShop::levelUnit() const { return QStringLiteral("%"); }

QString TFm_PointShop::dualUnit() const { return QStringLiteral("P"); }

void TFm_PointShop::focusStartBox()
{
    // With a customer display the staff types the amount first.
    if (LoginInfo().OP_DualMonitor)
        focusAtEnd(edit_price);
    else
        TFm_CounterShop::focusStartBox();
}

void TFm_PointShop::applyMemberLevel(const TMemberInfo& info)
{
    const QString percent = info.MemberLevelPoint();
    level_label->setText(counter::LevelText(info.MemberLevelName(), percent, levelUnit()));
    // Applies from the next change of the amount; the points stay.
    setPercent(counter::PercentValue(percent), percent);
}

void TFm_PointShop::applyPickedLevel(const QString& entry)
{
    const QString percent = counter::LevelValue(entry);
    setPercent(counter::PercentValue(percent), percent);
    edit_priceChange();
}

void TFm_PointShop::edit_priceChange()
{
    if (m_formattingPrice)
        return;
    logOperation("edit_priceChange");
    const QString digits = DigitsOnly(edit_price->text());
    if (digits.isEmpty()) {
        edit_point->clear();
        return;
    }
    const std::optional<qint32> points
        = counter::ProposedPoints(digits, counter::PercentText(CurPercent), LoginInfo().PointCeil);
    // An amount or points too large for their numbers leave the box empty:
    // confirm then asks for points instead of sending a wrapped number.
    if (points)
        edit_point->setText(FormatAmount(qint64(*points)));
    else
        edit_point->clear();
    m_formattingPrice = true;
    const QString shown = counter::AmountShown(digits);
    if (shown != edit_price->text())
        edit_price->setText(shown);
    edit_price->setCursorPosition(int(edit_price->text().size()));
    m_formattingPrice = false;
}

void TFm_PointShop::edit_pointChange()
{
    if (m_formattingPoint || edit_point->text().isEmpty())
        return;
    m_formattingPoint = true;
    const QString shown = counter::AmountShown(edit_point->text());
    if (shown != edit_point->text())
        edit_point->setText(shown);
    edit_point->setCursorPosition(int(edit_point->text().size()));
    m_formattingPoint = false;
}

void TFm_PointShop::fillRequest()
{
    cInfo = counter::FillCustomer(
        cInfo, edit_phone->text(), staff_Label->text(), option_label->text(), edit_point->text());
    cInfo.price = DigitsOnly(edit_price->text());
}

bool TFm_PointShop::SavePoint(bool dual)
{
    logOperation("SavePoint");
    fillRequest();
    return finishRequest("SavePoint", POST_Save(cInfo), true, dual);
}

bool TFm_PointShop::UsePoint()
{
    logOperation("UsePoint");
    fillRequest();
    return finishRequest("UsePoint", POST_PointUse(cInfo), false, false);
}
