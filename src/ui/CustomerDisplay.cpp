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
    WriteLog(QStringLiteral("[TFm_InputPhone.") + QLatin1String(operation) + QLatin1Char(']'));
}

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
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QString unit() { return LoginInfo().PointShop ? QStringLiteral("P") : QStringLiteral("개"); }

} // namespace

TFm_InputPhone::TFm_InputPhone(QWidget* parent)
    : QWidget(parent)
{
    skin::applyWindowLook(this, true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("TFm_InputPhone { background: #F3F3F3; }"));

    Panel_beforeSave = new QWidget(this);
    picture(Panel_beforeSave, skin::customerBeforeSave(), 44, 51);
    lb_before = bigLabel(Panel_beforeSave, QRect(240, 147, 282, 96), 67, Qt::AlignHCenter);
    edit_phone = new QLineEdit(Panel_beforeSave);
    edit_phone->setGeometry(64, 299, 633, 73);
    edit_phone->setFrame(false);
    edit_phone->setAlignment(Qt::AlignCenter);
    edit_phone->setFont(skin::entryFont(47, true));
    edit_phone->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; color: %1; }")
                                  .arg(skin::textDark().name()));
    edit_phone->installEventFilter(this);
    connect(edit_phone, &QLineEdit::textChanged, this, &TFm_InputPhone::edit_phoneChange);

    Panel_loading = new QWidget(this);
    picture(Panel_loading, skin::customerLoading(), 40, 90);

    Panel_afterSave = new QWidget(this);
    picture(Panel_afterSave, skin::customerAfterSave(), 40, 90);
    lb_after = bigLabel(Panel_afterSave, QRect(239, 111, 282, 96), 67, Qt::AlignHCenter);
    lb_current = bigLabel(Panel_afterSave, QRect(314, 395, 380, 88), 53, Qt::AlignRight);

    for (QWidget* panel : { Panel_beforeSave, Panel_loading, Panel_afterSave }) {
        panel->resize(760, 585);
        panel->hide();
    }

    Timer_InputFocus = new QTimer(this);
    Timer_InputFocus->setInterval(InputFocusInterval);
    connect(Timer_InputFocus, &QTimer::timeout, this, &TFm_InputPhone::Timer_InputFocusTimer);
    Timer_DualClose = new QTimer(this);
    Timer_DualClose->setInterval(DualCloseInterval);
    Timer_DualClose->setSingleShot(true);
    connect(Timer_DualClose, &QTimer::timeout, this, &TFm_InputPhone::Timer_DualCloseTimer);
}

void TFm_InputPhone::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
    const int top = (height() - 585) / 2 + 40;
    for (QWidget* panel : { Panel_beforeSave, Panel_loading, Panel_afterSave })
        panel->move(left, top);
}

void TFm_InputPhone::showPanel(QWidget* shown)
{
    for (QWidget* panel : { Panel_beforeSave, Panel_loading, Panel_afterSave })
        panel->setVisible(panel == shown);
}

void TFm_InputPhone::FormShow()
{
    log("FormShow");
    TLoginInfo::UseLoginInfo();
    lb_current->clear();
    const QString colour
        = QStringLiteral("color: %1; background: transparent;").arg(skin::customerPink().name());
    for (QLabel* l : { lb_before, lb_after, lb_current })
        l->setStyleSheet(colour);
    showPanel(Panel_beforeSave);
    placePanels();
    lb_before->setText(save_point + unit());
    lb_after->setText(lb_before->text());
    edit_phone->setText(counter::kPhoneStart);
    activateWindow();
    edit_phone->setFocus();
    edit_phone->setCursorPosition(int(edit_phone->text().size()));
    Timer_InputFocus->start();
    Timer_DualClose->stop();
}

void TFm_InputPhone::edit_phoneChange() { FormatPhoneBox(edit_phone, m_formatting); }

bool TFm_InputPhone::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_phone) {
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            Q_EMIT OnInputNum(edit_phone);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (!counter::PhoneComplete(edit_phone->text()))
                    MsgBox(counter::kPhoneRefusal);
                else
                    Q_EMIT OnSave();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFm_InputPhone::Timer_InputFocusTimer()
{
    log("Timer_InputFocusTimer");
    if (!Panel_beforeSave->isVisible())
        return;
    // The customer types here even while the staff works on the counter screen.
    activateWindow();
    edit_phone->setFocus();
    edit_phone->setCursorPosition(int(edit_phone->text().size()));
}

void TFm_InputPhone::Saving()
{
    log("Saving");
    Timer_InputFocus->stop();
    showPanel(Panel_loading);
    // The request that follows blocks the UI thread: draw the panel first.
    Panel_loading->repaint();
}

void TFm_InputPhone::SaveFinished()
{
    log("SaveFinished");
    showPanel(Panel_afterSave);
    CurrentPoint();
    Timer_InputFocus->stop();
    Timer_DualClose->start();
    Q_EMIT OnFormClose();
}

void TFm_InputPhone::CurrentPoint()
{
    log("CurrentPoint");
    lb_current->clear();
    const counter::Balance b = counter::ReadBalance(POST_MemberPoint(DigitsOnly(edit_phone->text())), unit());
    if (!b.replied) {
        MsgBox(kNetworkErrorMessage);
        return;
    }
    if (!b.error.isEmpty())
        WriteLog(QStringLiteral("[TFm_InputPhone.CurrentPoint] err : ") + b.error);
    lb_current->setText(b.text);
}

void TFm_InputPhone::SaveFailed()
{
    log("SaveFailed");
    showPanel(nullptr);
    Timer_InputFocus->stop();
    Timer_DualClose->stop();
    Q_EMIT OnFormClose();
    hide();
}

void TFm_InputPhone::Timer_DualCloseTimer()
{
    log("Timer_DualCloseTimer");
    Timer_InputFocus->stop();
    Timer_DualClose->stop();
    hide();
}
