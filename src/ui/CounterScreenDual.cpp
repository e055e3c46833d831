// The customer's side of the counter screen: the customer display on the
// other monitor, the tablet hand-over and the waiting popup over the screen
// while either runs.
#include "CounterScreen.h"

#include "CounterScreenLayout.h"
#include "CustomerDisplay.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "tablet/TabletGate.h"
#include "tablet/TabletMessages.h"
#include "ui/widgets/WaitingPopup.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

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
    if (!m_area->amountGiven())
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
    if (!m_area->traits().dualLocksInput)
        return;
    ui->edit_phone->setEnabled(!locked);
    m_area->dualBox()->setEnabled(!locked);
}

void TFm_CounterShop::DualPopupView(bool dual)
{
    logOperation("DualPopupView");
    lockDualInput(true);
    ui->Panel_DualPopup->present(dual, m_area->dualBox()->text(), m_area->dualUnit());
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
    display->save_point = m_area->dualBox()->text();
    connect(display, &TFm_InputPhone::OnInputNum, this, &TFm_CounterShop::DualForm_InputNum);
    connect(display, &TFm_InputPhone::OnFormClose, this, &TFm_CounterShop::DualForm_Close);
    connect(display, &TFm_InputPhone::OnSave, this, &TFm_CounterShop::DualForm_Save);
    display->show();
}

void TFm_CounterShop::TempSave()
{
    logOperation("TempSave");
    WSS_Temp_Save(DigitsOnly(m_area->dualBox()->text()));
    DualPopupView(false);
}

void TFm_CounterShop::DualForm_InputNum(QLineEdit* sender)
{
    if (!sender)
        return;
    dualLog(QStringLiteral("DualForm_InputNum] 듀얼메인 : 번호받기 ") + sender->text());
    ui->Panel_DualPopup->setPhone(sender->text());
}

void TFm_CounterShop::btn_dualpopup_confirmClick()
{
    logOperation("btn_dualpopup_confirmClick");
    DualForm_Save();
}

void TFm_CounterShop::DualForm_Save()
{
    // As a confirm: no tablet request changes the record in the middle.
    tablet::Turn turn;
    dualLog(QStringLiteral("DualForm_Save] 듀얼메인 : 적립하기"));
    ui->edit_phone->setText(ui->Panel_DualPopup->phone());
    if (!counter::PhoneComplete(ui->edit_phone->text())) {
        MsgBox(counter::kPhoneRefusal);
        return;
    }
    // The display may be gone (closed by the staff's cancel meanwhile).
    QPointer<TFm_InputPhone> display = Fm_InputPhone;
    if (display)
        display->Saving();
    const bool ok = m_area->save(true);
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
    ui->Panel_DualPopup->hide();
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
    ui->Panel_DualPopup->hide();
    lockDualInput(false);
    if (Fm_InputPhone) {
        Fm_InputPhone->hide();
        Fm_InputPhone->deleteLater();
    }
    Fm_InputPhone = nullptr;
}
