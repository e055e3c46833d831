/*
 * Each outgoing tablet message is built as an ordered JSON object starting with type shop_send and
 * sent through sendToTablet. sendToTablet holds a turn, checks the connection with a ping, logs
 * the dumped text and writes it as one text message. Failures are only logged, and the senders
 * return nothing.
 */
#include "TabletMessages.h"

#include "TabletDataModule.h"
#include "base/ErrorManager.h"
#include "base/JsonRead.h"
#include "tablet/TabletGate.h"

#include <nlohmann/json.hpp>

namespace {

using ojson = nlohmann::ordered_json;

using jsonread::utf8;

ojson shopSend()
{
    // ordered_json keeps keys in insertion order, so type is always the first key of the sent
    // text.
    ojson body;
    body["type"] = "shop_send";
    return body;
}

// Checks the connection, logs the text and sends it; a failed send is only
// logged. The whole of it is one turn of the tablet channel.
void sendToTablet(const char* sender, const ojson& body)
{
    // The turn also covers the message box WSS_CheckOpen may show, so tablet events wait until
    // that box is closed.
    tablet::Turn turn;
    if (!WSS_CheckOpen())
        return;
    const QString name = QLatin1String(sender);
    const QString text = QString::fromStdString(body.dump());
    WriteLog(QStringLiteral("[scMsg] ") + name + QStringLiteral(" : ") + text);
    QString error;
    const std::shared_ptr<TScWSClient> client = DM() ? DM()->ScWSClient : nullptr;
    // Both failures reach the same log line: a missing client logs "no client", and a failed
    // SendText logs its own error text.
    if (!client)
        error = QStringLiteral("no client");
    else if (client->SendText(text, &error))
        return;
    WriteLog(QStringLiteral("[scMsg] ") + name + QStringLiteral(" err : ") + error);
}

} // namespace

bool WSS_CheckOpen()
{
    tablet::Turn turn;
    // GetSocketState pings an open connection; any other state, or no data module, shows the box
    // and returns false.
    const QString state = DM() ? DM()->GetSocketState() : QString();
    if (state == QStringLiteral("sOpen"))
        return true;
    MsgBox(QStringLiteral("태블릿과 연결이 끊어졌습니다.\r\n다시 로그인 하세요."));
    return false;
}

void WSS_Save_OK(const QString& phone, const QString& point)
{
    ojson body = shopSend();
    body["phone"] = utf8(phone);
    body["point"] = utf8(point);
    body["is_save"] = true;
    sendToTablet("WSS_Save_OK", body);
}

void WSS_Save_Cancel(const QString& phone)
{
    ojson body = shopSend();
    body["phone"] = utf8(phone);
    body["is_save"] = false;
    sendToTablet("WSS_Save_Cancel", body);
}

void WSS_Use_OK(const QString& phone, const QString& point, const QString& name)
{
    ojson body = shopSend();
    body["phone"] = utf8(phone);
    body["point"] = utf8(point);
    body["name"] = utf8(name);
    body["is_use"] = true;
    sendToTablet("WSS_Use_OK", body);
}

void WSS_Use_Cancel(const QString& phone)
{
    ojson body = shopSend();
    body["phone"] = utf8(phone);
    body["is_use"] = false;
    sendToTablet("WSS_Use_Cancel", body);
}

void WSS_Temp_Save(const QString& point)
{
    ojson body = shopSend();
    body["cmd"] = "temp_save";
    body["point"] = utf8(point);
    sendToTablet("WSS_Temp_Save", body);
}

void WSS_Temp_Cancel()
{
    ojson body = shopSend();
    body["cmd"] = "temp_cancel";
    sendToTablet("WSS_Temp_Cancel", body);
}
