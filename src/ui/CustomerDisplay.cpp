/*
 * Runs the customer's window: three 760 x 585 panels (before the save, loading, after the save),
 * kept centred and shown one at a time. A non-spontaneous show calls FormShow, which reads
 * save_point, so the counter screen sets it before showing the window. While the first panel is
 * up, a repeating timer pulls focus back to the phone box, and key releases and Enter go out as
 * signals. The counter screen then calls Saving and, afterwards, either SaveFinished or
 * SaveFailed. SaveFinished fetches and shows the balance and starts a single-shot timer that hides
 * the window; SaveFailed hides it at once.
 */
#include "CustomerDisplay.h"

#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/PhoneBox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

void log(const char* operation)
{
    // Every log line is tagged with the class name TFm_InputPhone and the operation.
    WriteLog(QStringLiteral("[TFm_InputPhone.") + QLatin1String(operation) + QLatin1Char(']'));
}

// The label is sized to the pixmap, so callers give only the position.
QLabel* picture(QWidget* parent, const QPixmap& pm, int x, int y)
{
    auto* l = new QLabel(parent);
    l->setPixmap(pm);
    l->setGeometry(x, y, pm.width(), pm.height());
    return l;
}

QLabel* bigLabel(QWidget* parent, const QRect& place, int pixelSize, Qt::Alignment align)
{
    auto* l = new QLabel(parent);
    l->setGeometry(place);
    l->setFont(skin::entryFont(pixelSize, true));
    // Vertical centring is always added to whatever alignment the caller passes.
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// The unit is read from the login data on each call: "P" in a point shop, "개" otherwise.
QString unit() { return LoginInfo().PointShop ? QStringLiteral("P") : QStringLiteral("개"); }

} // namespace

struct TFm_InputPhone::Ui {
    QWidget* Panel_beforeSave = nullptr;
    QWidget* Panel_loading = nullptr;
    QWidget* Panel_afterSave = nullptr;
    QLabel* lb_before = nullptr;
    QLineEdit* edit_phone = nullptr;
    QLabel* lb_after = nullptr;
    QLabel* lb_current = nullptr;
    QTimer* Timer_InputFocus = nullptr;
    QTimer* Timer_DualClose = nullptr;
};

TFm_InputPhone::TFm_InputPhone(QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui>())
{
    Ui& ui = *m_ui;
    skin::applyWindowLook(this, true);
    // A plain QWidget subclass draws its style-sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("TFm_InputPhone { background: #F3F3F3; }"));

    ui.Panel_beforeSave = new QWidget(this);
    ui.Panel_beforeSave->setObjectName(QStringLiteral("Panel_beforeSave"));
    picture(ui.Panel_beforeSave, skin::customerBeforeSave(), 44, 51);
    ui.lb_before = bigLabel(ui.Panel_beforeSave, QRect(240, 147, 282, 96), 67, Qt::AlignHCenter);
    ui.lb_before->setObjectName(QStringLiteral("lb_before"));
    ui.edit_phone = new QLineEdit(ui.Panel_beforeSave);
    ui.edit_phone->setObjectName(QStringLiteral("edit_phone"));
    ui.edit_phone->setGeometry(64, 299, 633, 73);
    ui.edit_phone->setFrame(false);
    ui.edit_phone->setAlignment(Qt::AlignCenter);
    ui.edit_phone->setFont(skin::entryFont(47, true));
    ui.edit_phone->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                                     .arg(skin::textDark().name()));
    // The filter sees the phone box's keys before the box does; see eventFilter.
    ui.edit_phone->installEventFilter(this);
    connect(ui.edit_phone, &QLineEdit::textChanged, this, &TFm_InputPhone::edit_phoneChange);

    ui.Panel_loading = new QWidget(this);
    ui.Panel_loading->setObjectName(QStringLiteral("Panel_loading"));
    picture(ui.Panel_loading, skin::customerLoading(), 40, 90);

    ui.Panel_afterSave = new QWidget(this);
    ui.Panel_afterSave->setObjectName(QStringLiteral("Panel_afterSave"));
    picture(ui.Panel_afterSave, skin::customerAfterSave(), 40, 90);
    ui.lb_after = bigLabel(ui.Panel_afterSave, QRect(239, 111, 282, 96), 67, Qt::AlignHCenter);
    ui.lb_after->setObjectName(QStringLiteral("lb_after"));
    ui.lb_current = bigLabel(ui.Panel_afterSave, QRect(314, 395, 380, 88), 53, Qt::AlignRight);
    ui.lb_current->setObjectName(QStringLiteral("lb_current"));

    // All three panels share one size and start hidden. placePanels moves them and showPanel picks
    // which one is visible.
    for (QWidget* panel : { ui.Panel_beforeSave, ui.Panel_loading, ui.Panel_afterSave }) {
        panel->resize(760, 585);
        panel->hide();
    }

    ui.Timer_InputFocus = new QTimer(this);
    ui.Timer_InputFocus->setObjectName(QStringLiteral("Timer_InputFocus"));
    // The static intervals are read here, so changing them affects only windows made afterwards.
    ui.Timer_InputFocus->setInterval(InputFocusInterval);
    connect(ui.Timer_InputFocus, &QTimer::timeout, this, &TFm_InputPhone::Timer_InputFocusTimer);
    ui.Timer_DualClose = new QTimer(this);
    ui.Timer_DualClose->setObjectName(QStringLiteral("Timer_DualClose"));
    ui.Timer_DualClose->setInterval(DualCloseInterval);
    // Single-shot, so the window hides once, 3000 ms by default after the save finishes.
    ui.Timer_DualClose->setSingleShot(true);
    connect(ui.Timer_DualClose, &QTimer::timeout, this, &TFm_InputPhone::Timer_DualCloseTimer);
}

TFm_InputPhone::~TFm_InputPhone() = default;

void TFm_InputPhone::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window is spontaneous and does not reset the panels or the phone box.
    if (!event->spontaneous())
        FormShow();
}

void TFm_InputPhone::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

void TFm_InputPhone::placePanels()
{
    // Centred, 40 px lower; C++ division rounds toward zero as the layout wants.
    const int left = (width() - 760) / 2;
    // For a 1024 x 768 window: left = (1024 - 760) / 2 = 132, top = (768 - 585) / 2 + 40 = 91 + 40
    // = 131. A window narrower than 760 gives a negative left.
    const int top = (height() - 585) / 2 + 40;
    for (QWidget* panel : { m_ui->Panel_beforeSave, m_ui->Panel_loading, m_ui->Panel_afterSave })
        panel->move(left, top);
}

void TFm_InputPhone::showPanel(QWidget* shown)
{
    // Passing nullptr hides all three panels.
    for (QWidget* panel : { m_ui->Panel_beforeSave, m_ui->Panel_loading, m_ui->Panel_afterSave })
        panel->setVisible(panel == shown);
}

void TFm_InputPhone::FormShow()
{
    log("FormShow");
    TLoginInfo::UseLoginInfo();
    // The previous customer's balance is cleared before anything is shown.
    m_ui->lb_current->clear();
    const QString colour
        = QStringLiteral("color: %1; background: transparent;").arg(skin::customerPink().name());
    for (QLabel* l : { m_ui->lb_before, m_ui->lb_after, m_ui->lb_current })
        l->setStyleSheet(colour);
    showPanel(m_ui->Panel_beforeSave);
    placePanels();
    // For example, save_point "5" in a stamp shop reads "5개".
    m_ui->lb_before->setText(save_point + unit());
    m_ui->lb_after->setText(m_ui->lb_before->text());
    m_ui->edit_phone->setText(counter::kPhoneStart);
    activateWindow();
    m_ui->edit_phone->setFocus();
    // The caret goes after the prefilled start, so typed digits follow it.
    m_ui->edit_phone->setCursorPosition(int(m_ui->edit_phone->text().size()));
    // The close timer is stopped in case one is still pending from the last save, so it cannot
    // hide this showing.
    m_ui->Timer_InputFocus->start();
    m_ui->Timer_DualClose->stop();
}

void TFm_InputPhone::edit_phoneChange() { FormatPhoneBox(m_ui->edit_phone, m_formatting); }

bool TFm_InputPhone::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->edit_phone) {
        // Auto-repeat releases are skipped, so a held key sends one OnInputNum, when it is finally
        // released.
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            Q_EMIT OnInputNum(m_ui->edit_phone);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (!counter::PhoneComplete(m_ui->edit_phone->text()))
                    MsgBox(counter::kPhoneRefusal);
                else
                    Q_EMIT OnSave();
                // Enter is consumed in both cases, so the line edit never handles it itself.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFm_InputPhone::Timer_InputFocusTimer()
{
    log("Timer_InputFocusTimer");
    // The timer keeps firing, but it acts only while the before-save panel is visible.
    if (!m_ui->Panel_beforeSave->isVisible())
        return;
    // The customer types here even while the staff works on the counter screen.
    activateWindow();
    m_ui->edit_phone->setFocus();
    m_ui->edit_phone->setCursorPosition(int(m_ui->edit_phone->text().size()));
}

void TFm_InputPhone::Saving()
{
    log("Saving");
    // Otherwise the focus timer would keep pulling focus while the loading panel is up.
    m_ui->Timer_InputFocus->stop();
    showPanel(m_ui->Panel_loading);
    // The request that follows blocks the UI thread: draw the panel first.
    m_ui->Panel_loading->repaint();
}

void TFm_InputPhone::SaveFinished()
{
    log("SaveFinished");
    showPanel(m_ui->Panel_afterSave);
    // The balance request runs before the close timer starts, so the countdown begins only once
    // the balance is shown.
    CurrentPoint();
    m_ui->Timer_InputFocus->stop();
    m_ui->Timer_DualClose->start();
    // The counter screen is told here, but the window stays up until the close timer fires.
    Q_EMIT OnFormClose();
}

void TFm_InputPhone::CurrentPoint()
{
    log("CurrentPoint");
    m_ui->lb_current->clear();
    const counter::Balance b
        = counter::ReadBalance(POST_MemberPoint(DigitsOnly(m_ui->edit_phone->text())), unit());
    // Without a reply, lb_current stays empty. A reply that carries an error is logged, and its
    // text is still shown.
    if (!b.replied) {
        MsgBox(kNetworkErrorMessage);
        return;
    }
    if (!b.error.isEmpty())
        WriteLog(QStringLiteral("[TFm_InputPhone.CurrentPoint] err : ") + b.error);
    m_ui->lb_current->setText(b.text);
}

void TFm_InputPhone::SaveFailed()
{
    log("SaveFailed");
    // Hiding every panel here leaves nothing on show if the window is shown again before FormShow
    // runs.
    showPanel(nullptr);
    m_ui->Timer_InputFocus->stop();
    m_ui->Timer_DualClose->stop();
    Q_EMIT OnFormClose();
    hide();
}

void TFm_InputPhone::Timer_DualCloseTimer()
{
    log("Timer_DualCloseTimer");
    m_ui->Timer_InputFocus->stop();
    m_ui->Timer_DualClose->stop();
    hide();
}
