/*
 * Implements the point shop's amount area: the "금액" and "포인트" boxes with their caption pictures
 * and frames, which buildControls places on the host screen. Typing a price proposes points from
 * the current percentage (the shop's, a member level's or a picked level's) and the shop's
 * PointCeil setting. Each box is reformatted under its own re-entry flag. The area reaches the
 * screen only through the CounterHost stored by buildControls, so that call must come before any
 * handler here. SavePoint and UsePoint fill the host's request record with the points and the
 * price digits, and hand the POST result to the host's finishRequest.
 */
#include "PointAmountArea.h"

#include "CounterScreenLayout.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "logic/MemberRows.h"
#include "service/MemberLookup.h"
#include "service/Requests.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/DropDownPicker.h"
#include "ui/widgets/Named.h"
#include "ui/widgets/PictureButton.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// A borderless, right-aligned box at x 177, drawn over an entryFrame picture placed at x 168.
QLineEdit* amountBox(QWidget* parent, int y, const char* name)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setGeometry(177, y, 217, 26);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->setFont(skin::entryFont(20, true));
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                            .arg(skin::textDark().name()));
    // 19 digits with their separators: the largest amount a 64-bit number holds.
    edit->setMaxLength(25);
    // The caller sets the box's y; the two boxes are 48 pixels apart.
    return edit;
}

// The caption is a picture of its text sized to `place`, not label text.
QLabel* captionImage(QWidget* parent, const QString& text, const QRect& place, const char* name)
{
    auto* l = named(new QLabel(parent), name);
    l->setPixmap(skin::textPicture(text, skin::entryFont(15), skin::textDark(), place.size()));
    l->setGeometry(place);
    return l;
}

// A 263 x 40 frame with a picture for each state, passed as false then true.
TNimboImgButtom* entryFrame(QWidget* parent, int y, const char* name)
{
    return named(makeImageButton(parent, skin::entryFrame(QSize(263, 40), false),
                     skin::entryFrame(QSize(263, 40), true), 168, y),
        name);
}

CounterTraits pointTraits()
{
    // The settings the shared AmountArea base reads for a point shop.
    CounterTraits t;
    t.clearHidesLists = false;
    t.hideBeforeTabletCancel = true;
    t.dualLocksInput = true;
    t.dualPointRight = 575;
    // The one list with a scroll bar.
    t.staffScrollBar = true;
    t.customerCaptionSize = 15;
    t.phoneHint = false;
    // A point shop's member rows have no benefit column.
    t.members = &memberpanel::PointLayout();
    t.saveUse = skin::gridBitmap(QStringLiteral("save_btn"));
    t.editMemo = skin::gridBitmap(QStringLiteral("point_edit_btn"));
    return t;
}

} // namespace

// The widgets are parented to the host screen, so these pointers own nothing.
struct PointAmountArea::Controls {
    QLabel* Image3 = nullptr; // caption "금액"
    TNimboImgButtom* edit_price_bg = nullptr;
    QLineEdit* edit_price = nullptr;
    QLabel* Image4 = nullptr; // caption "포인트"
    TNimboImgButtom* edit_point_bg = nullptr;
    QLineEdit* edit_point = nullptr;
};

// The traits reach the base before any control exists; the controls are made later in
// buildControls.
PointAmountArea::PointAmountArea()
    : AmountArea(pointTraits())
    , ui(std::make_unique<Controls>())
{
}

PointAmountArea::~PointAmountArea() = default;

void PointAmountArea::buildControls(CounterHost& host)
{
    // Every handler below uses this host pointer, so buildControls must run first.
    m_host = &host;
    QWidget* screen = host.screenWidget();
    ui->Image3 = captionImage(screen, QStringLiteral("금액"), QRect(121, 315, 36, 19), "Image3");
    ui->Image4 = captionImage(screen, QStringLiteral("포인트"), QRect(103, 362, 53, 19), "Image4");
    ui->edit_price_bg = entryFrame(screen, 304, "edit_price_bg");
    ui->edit_point_bg = entryFrame(screen, 352, "edit_point_bg");
    ui->edit_price = amountBox(screen, 311, "edit_price");
    ui->edit_point = amountBox(screen, 359, "edit_point");
    // Points are a 32-bit number: ten digits with their separators.
    ui->edit_point->setMaxLength(13);
    // Both boxes accept digits only, with "," allowed as the separator.
    host.acceptDigitsOnly(ui->edit_price, ui->edit_price_bg, QStringLiteral(","));
    host.acceptDigitsOnly(ui->edit_point, ui->edit_point_bg, QStringLiteral(","));
    // Each box reformats on every change; a price change also recomputes the points.
    connect(ui->edit_price, &QLineEdit::textChanged, this, &PointAmountArea::edit_priceChange);
    connect(ui->edit_point, &QLineEdit::textChanged, this, &PointAmountArea::edit_pointChange);
}

// A newly picked member starts from empty boxes and the shop's percentage until a level is
// applied.
void PointAmountArea::memberPicked()
{
    ui->edit_price->clear();
    ui->edit_point->clear();
    shopPercent();
}

// Only the two amount boxes take keypad input; for any other focused widget the result is nullptr.
QLineEdit* PointAmountArea::keypadBox(QWidget* focused) const
{
    if (focused == ui->edit_point)
        return ui->edit_point;
    return focused == ui->edit_price ? ui->edit_price : nullptr;
}

QLineEdit* PointAmountArea::startBox() const
{
    // With a customer display the staff types the amount first.
    return LoginInfo().OP_DualMonitor ? ui->edit_price : nullptr;
}

void PointAmountArea::clearBox(QLineEdit* box) { box->clear(); }

// The percentage is used at the next price change, and the points box shows the hint as its
// placeholder while it is empty.
void PointAmountArea::setPercent(double percent, const QString& hintText)
{
    CurPercent = percent;
    ui->edit_point->setPlaceholderText(counter::PercentHint(hintText));
}

void PointAmountArea::shopPercent()
{
    const double shop = LoginInfo().Percent;
    setPercent(shop, counter::PercentText(shop));
}

void PointAmountArea::clear()
{
    ui->edit_price->clear();
    ui->edit_point->clear();
}

// A new customer's number: the shop's percentage until a level is known.
void PointAmountArea::phoneEntryCleared() { shopPercent(); }

bool PointAmountArea::amountGiven()
{
    // Points beyond the 32-bit range are refused like no points at all.
    if (counter::PointsGiven(ui->edit_point->text()))
        return true;
    MsgBox(counter::kPointRefusal);
    // The points box gets the focus with the cursor at its end, ready for a correction.
    m_host->focusAtEnd(ui->edit_point);
    return false;
}

// The count is written into the points box and then formatted by edit_pointChange.
void PointAmountArea::setRecordCount(const QString& count) { ui->edit_point->setText(count); }

// The points as bare digits, with the separators removed.
QString PointAmountArea::amountDigits() const { return DigitsOnly(ui->edit_point->text()); }

QString PointAmountArea::levelUnit() const { return QStringLiteral("%"); }

// The box shown beside the "P" unit of dualUnit.
QLineEdit* PointAmountArea::dualBox() const { return ui->edit_point; }

QString PointAmountArea::dualUnit() const { return QStringLiteral("P"); }

void PointAmountArea::applyMemberLevel(const TMemberInfo& info)
{
    const QString percent = info.MemberLevelPoint();
    // The level caption shows the member level's name, its percentage and "%".
    m_host->controls().level->setCaption(counter::LevelText(info.MemberLevelName(), percent, levelUnit()));
    // Applies from the next change of the amount; the points stay.
    setPercent(counter::PercentValue(percent), percent);
}

void PointAmountArea::applyPickedLevel(const QString& entry)
{
    const QString percent = counter::LevelValue(entry);
    setPercent(counter::PercentValue(percent), percent);
    // Unlike applyMemberLevel, a picked level recomputes the points from the current price at
    // once.
    edit_priceChange();
}

void PointAmountArea::edit_priceChange()
{
    // Set while this handler rewrites the price itself, because its setText would re-enter here.
    if (m_formattingPrice)
        return;
    m_host->logOperation("edit_priceChange");
    QLineEdit* price = ui->edit_price;
    QLineEdit* point = ui->edit_point;
    const QString digits = DigitsOnly(price->text());
    // Emptying the price empties the points too.
    if (digits.isEmpty()) {
        point->clear();
        return;
    }
    // The points come from the price digits, the current percentage as text and the shop's
    // PointCeil setting; an empty result means they did not fit in 32 bits. Writing the points box
    // fires edit_pointChange, which reformats it.
    const std::optional<qint32> points
        = counter::ProposedPoints(digits, counter::PercentText(CurPercent), LoginInfo().PointCeil);
    // An amount or points too large for their numbers leave the box empty:
    // confirm then asks for points instead of sending a wrapped number.
    if (points)
        point->setText(FormatAmount(qint64(*points)));
    else
        point->clear();
    m_formattingPrice = true;
    // The price is rewritten only when AmountShown differs, so an already formatted text fires no
    // second change.
    const QString shown = counter::AmountShown(digits);
    if (shown != price->text())
        price->setText(shown);
    // The cursor goes to the end so that typing goes on after the separators just added.
    price->setCursorPosition(int(price->text().size()));
    m_formattingPrice = false;
}

void PointAmountArea::edit_pointChange()
{
    QLineEdit* point = ui->edit_point;
    // An empty box is left as it is, so clearing it is not undone by a reformat.
    if (m_formattingPoint || point->text().isEmpty())
        return;
    m_formattingPoint = true;
    const QString shown = counter::AmountShown(point->text());
    if (shown != point->text())
        point->setText(shown);
    point->setCursorPosition(int(point->text().size()));
    m_formattingPoint = false;
}

const TCustomerInfo& PointAmountArea::fillRequest()
{
    // The host builds the record from the points text, and the price is added as bare digits.
    TCustomerInfo& record = m_host->requestRecord(ui->edit_point->text());
    record.price = DigitsOnly(ui->edit_price->text());
    return record;
}

bool PointAmountArea::SavePoint(bool dual)
{
    m_host->logOperation("SavePoint");
    // The third argument is true here and false in UsePoint; `dual` is passed on to the host only
    // from here.
    return m_host->finishRequest("SavePoint", POST_Save(fillRequest()), true, dual);
}

bool PointAmountArea::UsePoint()
{
    m_host->logOperation("UsePoint");
    return m_host->finishRequest("UsePoint", POST_PointUse(fillRequest()), false, false);
}
