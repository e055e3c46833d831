#pragma once
// The tablet channel of the program connected to the demo service, for tests
// of any folder that send tablet messages (the counter screens' WSS_*
// senders) or receive them. What the program sent is read back from the
// service's journal; what a tablet sends is injected through the control
// interface and reaches the data module's client like a real tablet message.
#include "support/DemoService.h"

#include <QString>
#include <QStringList>
#include <memory>

class TDM;

namespace testsupport {

class TabletLink {
public:
    // Uses the program's data module (creates one when the test has none).
    // The configuration (AppConfig) must already point at `service`.
    TabletLink(DemoService& service, const QString& shopId);
    ~TabletLink();
    TabletLink(const TabletLink&) = delete;
    TabletLink& operator=(const TabletLink&) = delete;

    // Connects a fresh client as the data module's client; true when open.
    bool open();
    // Drops the data module's client: senders then find no connection.
    void drop();
    // Texts the program sent to the shop's tablet, oldest first (the
    // service's journal since the last reset).
    QStringList sent() const;
    // Sends `json` to the program as the shop's tablet would (text message,
    // or binary); the number of program connections reached.
    int tabletSends(const std::string& json, bool binary = false);

private:
    DemoService& m_service;
    QString m_shopId;
    std::unique_ptr<TDM> m_ownDm;
};

} // namespace testsupport
