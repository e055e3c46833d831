/*
 * Connects the program's data module to the demo service as one shop, reads back what the program
 * sent from the service's journal, and injects tablet messages through the service's control
 * listener.
 */
#include "TabletLink.h"

#include "base/AppConfig.h"
#include "service/Addresses.h"
#include "tablet/TabletDataModule.h"

namespace testsupport {

TabletLink::TabletLink(DemoService& service, const QString& shopId)
    : m_service(service)
    , m_shopId(shopId)
{
    if (!DM())
        m_ownDm = std::make_unique<TDM>();
}

TabletLink::~TabletLink() { drop(); }

bool TabletLink::open()
{
    auto client = TScWSClient::create();
    QString error;
    // The WSS address carries %s where the shop's token goes.
    const QString url = URL_WSS().replace(QStringLiteral("%s"), m_service.tokenFor(m_shopId));
    const bool ok = client->Connect(url, &error);
    // Installed even when Connect fails, so the data module's senders meet this failed client
    // rather than an older one.
    DM()->ScWSClient = client;
    return ok;
}

void TabletLink::drop()
{
    if (DM())
        DM()->ScWSClient.reset();
}

QStringList TabletLink::sent() const
{
    QStringList texts;
    const nlohmann::json journal = m_service.journal();
    if (!journal.is_object() || !journal.contains("ws"))
        return texts;
    for (const auto& entry : journal["ws"]) {
        // Entries marked "in" are those the service received, that is, what the program sent to
        // this shop.
        if (entry.value("dir", "") == "in" && entry.value("shop_id", "") == m_shopId.toStdString())
            texts << QString::fromStdString(entry.value("text", ""));
    }
    return texts;
}

int TabletLink::tabletSends(const std::string& json, bool binary)
{
    // Written out by hand: the message goes to the service with its members
    // in the order given.
    const std::string body = R"({"shop_id":)" + nlohmann::json(m_shopId.toStdString()).dump()
        + (binary ? R"(,"binary":true)" : "") + R"(,"message":)" + json + "}";
    const HttpResult reply
        = httpCall(QStringLiteral("POST"), m_service.logUrl() + QStringLiteral("/control/ws/send"), body);
    const nlohmann::json answer = nlohmann::json::parse(reply.body, nullptr, false);
    // Zero when there was no reply or it was not a JSON object.
    return answer.is_object() ? answer.value("sent", 0) : 0;
}

} // namespace testsupport
