/*
 * Supplies the stamp-count part of a counter screen: minus and plus keys around a digits-only
 * count box that starts at 1, plus a benefit panel for redeeming stamp benefits. buildControls
 * must run first, because it stores the host that every other method reaches through; buildPanels
 * then builds the panel inside the host's Panel_Benefit. StampUse fetches the member's benefit
 * list, shows the panel over a click blocker and fills the list. btn_stampuseClick redeems the
 * ticked rows, repeats the search and closes the panel through btn_stampusecloseClick. The rows of
 * the list, stamp_benefit_list and m_benefitTexts stay index-aligned from filling to clearing.
 */
#include "StampAmountArea.h"

#include "CounterScreenLayout.h"
#include "MemberPanel.h"
#include "base/ErrorManager.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "logic/MemberRows.h"
#include "service/MemberLookup.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "tablet/TabletGate.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/DropDownPicker.h"
#include "ui/widgets/Named.h"
#include "ui/widgets/PictureButton.h"
#include "ui/widgets/WindowDrag.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>

namespace {

// Traits handed to the AmountArea base, including the stamp member layout and three grid button
// pictures.
CounterTraits stampTraits()
{
    CounterTraits t;
    // This screen writes no line for these handlers.
    t.quietOperations = { QStringLiteral("radio_saveClick"), QStringLiteral("radio_useClick"),
        QStringLiteral("age_bgClick"), QStringLiteral("age_listClick"), QStringLiteral("level_bgClick"),
        QStringLiteral("level_listClick"), QStringLiteral("btn_searchClick"),
        QStringLiteral("edit_findmemberKeyDown"), QStringLiteral("grid_memberClickCell") };
    t.members = &memberpanel::StampLayout();
    t.saveUse = skin::gridBitmap(QStringLiteral("save_btn"));
    t.useBenefit = skin::gridBitmap(QStringLiteral("use_btn"));
    t.editMemo = skin::gridBitmap(QStringLiteral("stamp_edit_btn"));
    return t;
}

} // namespace

// buildControls creates the count controls and buildPanels creates the benefit panel; each pointer
// stays null until its builder runs.
struct StampAmountArea::Controls {
    TNimboImgButtom* btn_minus = nullptr;
    TNimboImgButtom* btn_plus = nullptr;
    TNimboImgButtom* img_stamp = nullptr;
    QLineEdit* edit_stamp = nullptr;

    // The benefit panel (inside the screen's Panel_Benefit).
    QFrame* Panel_StampUse = nullptr;
    TNimboImgButtom* img_stampuse_title = nullptr; // title bar, drags the window
    QLabel* lb_phone_stampuse = nullptr;
    TNimboImgButtom* btn_stampuseclose = nullptr;
    QListWidget* cb_stampuse = nullptr;
    QLabel* lb_stampuse_note = nullptr;
    TNimboImgButtom* btn_stampuse_cancel = nullptr; // "취소"
    TNimboImgButtom* btn_stampuse = nullptr; // "확인"
};

StampAmountArea::StampAmountArea()
    : AmountArea(stampTraits())
    , ui(std::make_unique<Controls>())
{
}

StampAmountArea::~StampAmountArea() = default;

void StampAmountArea::buildControls(CounterHost& host)
{
    // Every other method goes through m_host, so it must be set here before any of them runs.
    m_host = &host;
    QWidget* screen = host.screenWidget();
    // Each key is a 70 x 70 picture button at y 311, with a normal and a pressed image.
    const auto key = [screen](const QString& label, int x, const char* name) {
        return named(makeImageButton(screen, skin::pushKey(QSize(70, 70), label, skin::KeyState::Normal),
                         skin::pushKey(QSize(70, 70), label, skin::KeyState::Pressed), x, 311),
            name);
    };
    // Row layout: minus covers x 100 to 169, the count frame 180 to 349 and plus 360 to 429; the
    // edit sits inside the frame at x 197.
    ui->btn_minus = key(QStringLiteral("−"), 100, "btn_minus");
    ui->btn_plus = key(QStringLiteral("+"), 360, "btn_plus");
    for (TNimboImgButtom* b : { ui->btn_minus, ui->btn_plus }) {
        b->setCursor(Qt::PointingHandCursor);
        holdDownWhilePressed(b);
    }
    ui->img_stamp = named(makeImageButton(screen, skin::entryFrame(QSize(170, 70), false),
                              skin::entryFrame(QSize(170, 70), true), 180, 311),
        "img_stamp");
    QLineEdit* edit = named(new QLineEdit(screen), "edit_stamp");
    ui->edit_stamp = edit;
    edit->setGeometry(197, 323, 150, 48);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(skin::entryFont(32, true));
    edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                            .arg(skin::textDark().name()));
    // 18 digits always fit the count arithmetic.
    edit->setMaxLength(18);
    // The count starts at 1, the same value that clear, clearBox and memberPicked return to.
    edit->setText(QStringLiteral("1"));
    host.acceptDigitsOnly(edit, ui->img_stamp, QString());
    connect(ui->btn_minus, &TNimboImgButtom::clicked, this, &StampAmountArea::btn_minusClick);
    connect(ui->btn_plus, &TNimboImgButtom::clicked, this, &StampAmountArea::btn_plusClick);
}

QLineEdit* StampAmountArea::keypadBox(QWidget* focused) const
{
    // Only the count box takes keypad input; for any other focused widget this returns null.
    return focused == ui->edit_stamp ? ui->edit_stamp : nullptr;
}

void StampAmountArea::clearBox(QLineEdit* box)
{
    // The count box goes back to 1 rather than empty; any other box is emptied.
    if (box == ui->edit_stamp)
        ui->edit_stamp->setText(QStringLiteral("1"));
    else
        box->clear();
}

void StampAmountArea::clear() { ui->edit_stamp->setText(QStringLiteral("1")); }

bool StampAmountArea::amountGiven()
{
    // On refusal the message is shown and the cursor is put at the end of the count box, and the
    // false result tells the caller to stop.
    if (counter::AmountGiven(ui->edit_stamp->text()))
        return true;
    MsgBox(counter::kStampRefusal);
    m_host->focusAtEnd(ui->edit_stamp);
    return false;
}

void StampAmountArea::setRecordCount(const QString& count) { ui->edit_stamp->setText(count); }

// Non-digit characters are stripped from the count before it is used as an amount.
QString StampAmountArea::amountDigits() const { return DigitsOnly(ui->edit_stamp->text()); }

QString StampAmountArea::levelUnit() const { return QStringLiteral("개"); }

QLineEdit* StampAmountArea::dualBox() const { return ui->edit_stamp; }

void StampAmountArea::applyMemberLevel(const TMemberInfo& info)
{
    // The caption and the count both take the member level's stamp value, so the count box follows
    // the level.
    m_host->controls().level->setCaption(
        counter::LevelText(info.MemberLevelName(), info.MemberLevelStamp(), levelUnit()));
    ui->edit_stamp->setText(info.MemberLevelStamp());
}

void StampAmountArea::applyPickedLevel(const QString& entry)
{
    ui->edit_stamp->setText(counter::LevelValue(entry));
}

void StampAmountArea::btn_minusClick()
{
    // StepCount works on the text as typed and returns the text to show; the plus key steps by +1
    // the same way.
    ui->edit_stamp->setText(counter::StepCount(ui->edit_stamp->text(), -1));
}

void StampAmountArea::btn_plusClick()
{
    ui->edit_stamp->setText(counter::StepCount(ui->edit_stamp->text(), 1));
}

bool StampAmountArea::SaveStamp(bool dual)
{
    m_host->logOperation("SaveStamp");
    // The host builds the record from the count text, and the record is passed straight into the
    // request.
    const TCustomerInfo& record = m_host->requestRecord(ui->edit_stamp->text());
    return m_host->finishRequest("SaveStamp", POST_Save(record), true, dual);
}

bool StampAmountArea::UseStamp()
{
    m_host->logOperation("UseStamp");
    const TCustomerInfo& record = m_host->requestRecord(ui->edit_stamp->text());
    return m_host->finishRequest("UseStamp", POST_StampUse(record), false, false);
}

void StampAmountArea::memberPicked() { ui->edit_stamp->setText(QStringLiteral("1")); }

// ---- Benefit panel ---------------------------------------------------------------

void StampAmountArea::buildPanels()
{
    QWidget* place = m_host->controls().Panel_Benefit;
    // The host's panel is resized to the benefit panel's 405 x 330, so the frame fills it exactly.
    place->resize(405, 330);
    auto* panel = named(new QFrame(place), "Panel_StampUse");
    ui->Panel_StampUse = panel;
    panel->setGeometry(0, 0, 405, 330);
    panel->setStyleSheet(QStringLiteral("QFrame#Panel_StampUse { background: white; border: 1px solid %1; }")
                             .arg(skin::keyBorder().name()));
    // The title is painted into the band image once, so the picture button shows it in both
    // states.
    QPixmap band(400, skin::kSmallTitleHeight);
    band.fill(skin::smallTitle());
    {
        QPainter p(&band);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(Qt::white);
        p.setFont(skin::captionFont(17, true));
        p.drawText(QRect(10, 11, 110, 22), Qt::AlignLeft | Qt::AlignVCenter, stampbenefit::kPanelTitle);
    }
    ui->img_stampuse_title = named(makeImageButton(panel, band, band, 0, 0), "img_stampuse_title");
    QLabel* phone = named(new QLabel(panel), "lb_phone_stampuse");
    ui->lb_phone_stampuse = phone;
    phone->setGeometry(120, 15, 200, 16);
    phone->setFont(skin::captionFont(13));
    phone->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // Mouse-transparent, so presses on the phone fall through to the title band below and still
    // drag the window.
    phone->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->btn_stampuseclose
        = named(makeImageButton(panel, skin::closeCross(), skin::closeCross(), 365, 8), "btn_stampuseclose");
    ui->btn_stampuseclose->setCursor(Qt::PointingHandCursor);

    QListWidget* list = named(new QListWidget(panel), "cb_stampuse");
    ui->cb_stampuse = list;
    list->setGeometry(12, 53, 380, 188);
    list->setFont(skin::captionFont(16));
    list->setFocusPolicy(Qt::NoFocus);
    list->setMouseTracking(false);
    list->setWordWrap(false);
    list->setUniformItemSizes(true);
    list->setStyleSheet(QStringLiteral("QListWidget { background: white; border: 1px solid %1; color: %2; }"
                                       "QListWidget::item:selected { background: #E3E3E3; color: %2; }")
                            .arg(skin::keyBorder().name(), skin::textDark().name()));

    QLabel* note
        = named(new QLabel(QStringLiteral("※ ") + stampbenefit::kOnePerCard, panel), "lb_stampuse_note");
    ui->lb_stampuse_note = note;
    note->setGeometry(14, 249, 380, 16);
    note->setFont(skin::captionFont(13));
    note->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(skin::coral().name()));
    // The filter routes the note's mouse events to the window drag; see eventFilter.
    note->installEventFilter(this);

    const QSize size(111, 39);
    const auto button = [&](const QString& text, skin::ButtonKind kind, int x, const char* name) {
        TNimboImgButtom* b = makeImageButton(
            panel, skin::button(size, text, kind, 19), skin::button(size, text, kind, 19), x, 272);
        b->setCursor(Qt::PointingHandCursor);
        return named(b, name);
    };
    // Both buttons are 111 wide at y 272: cancel spans x 79 to 189 and confirm spans 212 to 322.
    ui->btn_stampuse_cancel
        = button(QStringLiteral("취소"), skin::ButtonKind::Cancel, 79, "btn_stampuse_cancel");
    ui->btn_stampuse = button(QStringLiteral("확인"), skin::ButtonKind::Confirm, 212, "btn_stampuse");

    m_host->drag().attach(ui->img_stampuse_title);
    connect(ui->btn_stampuseclose, &TNimboImgButtom::clicked, this, &StampAmountArea::btn_stampusecloseClick);
    // Cancel and the close cross take the same path, so both restore the screen in the same way.
    connect(
        ui->btn_stampuse_cancel, &TNimboImgButtom::clicked, this, &StampAmountArea::btn_stampusecloseClick);
    connect(ui->btn_stampuse, &TNimboImgButtom::clicked, this, &StampAmountArea::btn_stampuseClick);
}

bool StampAmountArea::eventFilter(QObject* watched, QEvent* event)
{
    // The note drags the window like the title bar.
    if (watched == ui->lb_stampuse_note && m_host->drag().handleEvent(ui->lb_stampuse_note, event))
        return true;
    // Events the drag does not take, and every event of other watched objects, go on to the base
    // filter.
    return AmountArea::eventFilter(watched, event);
}

void StampAmountArea::BtnEnable(bool show)
{
    m_host->logOperation("BtnEnable");
    CounterControls& c = m_host->controls();
    c.block_img->setVisible(show);
    if (show) {
        // The blocker swallows every click but the panel's.
        c.block_img->raise();
        // Raised after the blocker, so the panel ends up above it.
        c.Panel_Benefit->raise();
    }
}

void StampAmountArea::StampUse(const QString& phone)
{
    m_host->logOperation("StampUse");
    // Every outcome except Listed returns before the panel is shown, which leaves the screen
    // usable; an unreadable reply is logged with its detail but shows the same network message as
    // no reply.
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
    // The panel is shown, the blocker raised and the member panel disabled together;
    // btn_stampusecloseClick undoes all three.
    CounterControls& c = m_host->controls();
    c.Panel_Benefit->show();
    BtnEnable(true);
    c.memberPanel->setEnabled(false);
    // The label is the only place the phone is kept: btn_stampuseClick recovers it with
    // DigitsOnly, which drops the parentheses and the formatting.
    ui->lb_phone_stampuse->setText(QLatin1Char('(') + FormatPhone(phone) + QLatin1Char(')'));
    StampUse_View(r.lines);
}

void StampAmountArea::StampUse_View(const QVector<stampbenefit::Line>& lines)
{
    m_host->logOperation("StampUse_View");
    // Both lists are rebuilt from scratch along with the list widget, which keeps row i matched to
    // key i and text i.
    stamp_benefit_list.clear();
    m_benefitTexts.clear();
    QListWidget* list = ui->cb_stampuse;
    list->clear();
    for (const stampbenefit::Line& line : lines) {
        auto* item = new QListWidgetItem(line.text, list);
        // Items are 40 px tall and checkable; ticking, not selection, marks what gets redeemed.
        item->setSizeHint(QSize(0, 40));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        stamp_benefit_list << line.key;
        m_benefitTexts << line.text;
    }
    // The first row is made current and ticked, so a non-empty list always starts with one benefit
    // chosen.
    if (list->count() > 0) {
        list->setCurrentRow(0);
        list->item(0)->setCheckState(Qt::Checked);
    }
}

void StampAmountArea::btn_stampuseClick()
{
    // The redemption reads the screen's record across its boxes: a tablet
    // request arriving meanwhile waits until it has ended.
    tablet::Turn turn;
    m_host->logOperation("btn_stampuseClick");
    QListWidget* list = ui->cb_stampuse;
    // Without a current row, as with an empty list, nothing happens and the panel stays open.
    if (list->currentRow() < 0)
        return;
    QVector<stampbenefit::Line> ticked;
    QStringList keys;
    // Collects the ticked rows in list order and pairs each text with its key by index.
    for (int i = 0; i < list->count() && i < stamp_benefit_list.size(); ++i) {
        if (list->item(i)->checkState() != Qt::Checked)
            continue;
        ticked.push_back({ m_benefitTexts.at(i), stamp_benefit_list.at(i) });
        keys << stamp_benefit_list.at(i);
    }
    // A refused combination shows the one-per-card note and leaves the ticks for the user to
    // change.
    if (!stampbenefit::OnePerCard(keys)) {
        MsgBox(stampbenefit::kOnePerCard);
        return;
    }
    // When UseTicked returns false, the panel stays open with its ticks.
    if (!stampbenefit::UseTicked(m_host->customer(), DigitsOnly(ui->lb_phone_stampuse->text()), ticked,
            QStringLiteral("TFm_StampShop.btn_stampuseClick")))
        return;
    // The balances changed: the same search again.
    m_host->searchAgain();
    btn_stampusecloseClick();
}

void StampAmountArea::btn_stampusecloseClick()
{
    // Undoes StampUse: the panel is hidden, the member panel enabled, the blocker hidden, and
    // focus goes back to the end of the member search box.
    m_host->logOperation("btn_stampusecloseClick");
    CounterControls& c = m_host->controls();
    c.Panel_Benefit->hide();
    c.memberPanel->setEnabled(true);
    BtnEnable(false);
    ui->lb_phone_stampuse->clear();
    m_host->focusAtEnd(c.memberPanel->searchBox());
    // The parallel lists are emptied here; the list widget keeps its items until the next
    // StampUse_View clears it.
    stamp_benefit_list.clear();
    m_benefitTexts.clear();
}
