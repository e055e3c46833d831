#pragma once
// The whole demo service: the HTTPS listener (REST, GraphQL, admin page), the
// WSS listener (shop and tablet WebSockets), and the plain HTTP listener (log
// collector, update feed, status page and the control interface for tests).
#include "DemoState.h"
#include "HttpListener.h"
#include "Journal.h"
#include "Jwt.h"
#include "ServiceApi.h"
#include "TabletHub.h"

#include <QObject>
#include <deque>
#include <memory>
#include <optional>

namespace demo {

struct Options {
    QString certFile;
    QString keyFile;
    int httpsPort = 0;
    int wssPort = 0;
    int httpPort = 0;
    int tabletPort = 0; // plain ws:// for the customer page's tablets
    QString stateFile; // empty: nothing kept across runs
    QString dataDir; // empty: the seed built into the program
    QString smsCode = QStringLiteral("1234");
    bool verbose = false;
    ConnectionLimits limits; // of each listener
    int maxTabletsPerShop = 16;
};

// {"result":false,"msg":...}: the body of the service's own refusals.
nlohmann::ordered_json fail(const QString& msg);

class DemoServer : public QObject {
public:
    explicit DemoServer(QObject* parent = nullptr);
    ~DemoServer() override;

    bool start(const Options& options, QString* error);
    quint16 httpsPort() const { return m_httpsPort; }
    quint16 wssPort() const { return m_wssPort; }
    quint16 httpPort() const { return m_httpPort; }
    quint16 tabletPort() const { return m_tabletPort; }
    QByteArray readyLine() const;

private:
    struct Fault {
        QString path;
        int remaining = 1;
        QString kind;
        int status = 500;
        QByteArray body;
        int delayMs = 0;
    };

    void onHttps(const HttpRequest& request, const ReplyHandle& handle);
    void journal(const HttpRequest& request, bool authenticated);
    void onHttp(const HttpRequest& request, const ReplyHandle& handle);
    std::optional<Fault> takeFault(const QString& path);
    // Sends what `produce` makes, unless a fault for the path says otherwise.
    void answer(
        const HttpRequest& request, const ReplyHandle& handle, const std::function<HttpReply()>& produce);
    HttpReply control(const HttpRequest& request);
    HttpReply logCollector(const HttpRequest& request);
    HttpReply updateFeed(const HttpRequest& request) const;
    HttpReply statusPage() const;
    // The customer-tablet page and what it asks of the service.
    HttpReply tablet(const HttpRequest& request);
    // A new session for one load of the customer-tablet page of `shopId`:
    // its secret, empty for an unknown shop.
    QByteArray openTabletSession(const QString& shopId);
    // The shop of the page session the request names; empty when none.
    QString tabletSession(const HttpRequest& request) const;
    void persist();
    void resetAll();
    void trace(const char* listener, const HttpRequest& request) const;

    Options m_options;
    DemoState m_state;
    std::unique_ptr<JwtSigner> m_signer;
    std::unique_ptr<ServiceApi> m_api;
    HttpListener* m_https = nullptr;
    HttpListener* m_http = nullptr;
    TabletHub* m_hub = nullptr;
    quint16 m_httpsPort = 0;
    quint16 m_wssPort = 0;
    quint16 m_httpPort = 0;
    quint16 m_tabletPort = 0;
    std::deque<Fault> m_faults;
    JournalList m_requests;
    JournalList m_ws;
    JournalList m_logs;
    // Page sessions of the customer-tablet page (secret, shop), newest last.
    std::deque<std::pair<QByteArray, QString>> m_tabletSessions;
};

} // namespace demo
