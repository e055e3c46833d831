#pragma once
// One blocking HTTP(S) exchange on libcurl's easy interface: a handle per
// call, no connection, cookie or header state kept between calls. Server
// certificates are verified against the system's trust store plus the
// configured extra CA (AppConfig::caFile), whatever TLS layer libcurl has; TLS
// 1.2 at least. Proxies from the environment are not used.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

struct HttpExchangeRequest {
    QByteArray method = "GET"; // "GET" or "POST"
    QString url;
    QList<QByteArray> headers; // complete header lines, "Name: value"
    QByteArray body; // sent with POST only
    bool chunked = false; // POST body in chunked transfer coding
    int connectTimeoutMs = 30000;
    // Longest silence allowed once connected, while sending or reading.
    int ioTimeoutMs = 30000;
    // When given: the exchange gives up soon after it turns true.
    const std::atomic<bool>* abandon = nullptr;
};

struct HttpExchangeResult {
    bool ok = false; // completed with a status below 400
    long status = 0; // 0 when no reply arrived
    QByteArray body; // the whole reply body (also for statuses of 400 and above)
    QString error; // why it failed; empty when ok
    // How the server certificate was checked ("shared store", "libcurl
    // default", "system store", "bundle in memory (N certificates)", ...).
    QString trust;
};

HttpExchangeResult httpExchange(const HttpExchangeRequest& request);
