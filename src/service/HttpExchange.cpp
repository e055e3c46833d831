#include "HttpExchange.h"

#include "core/AppConfig.h"
#include "platform/Platform.h"

#include <QFile>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace {

using SteadyClock = std::chrono::steady_clock;

// A reply larger than this is refused rather than held in memory.
constexpr qsizetype kMaxReplyBytes = 64 * 1024 * 1024;

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    CURL* curl = nullptr;
    QByteArray body;
    QByteArray statusLine;
    bool tooLarge = false;
    // Idle watch: the time of the last byte moved once the request is on its way.
    int ioTimeoutMs = 0;
    bool connected = false;
    curl_off_t lastUp = 0;
    curl_off_t lastDown = 0;
    SteadyClock::time_point lastActivity;
    bool idleTimedOut = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + static_cast<qsizetype>(n) > kMaxReplyBytes) {
        t->tooLarge = true;
        return 0; // aborts the transfer
    }
    t->body.append(data, static_cast<qsizetype>(n));
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    if (line.startsWith("HTTP/"))
        t->statusLine = line; // the last one wins (after "100 Continue")
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up)
{
    auto* t = static_cast<Transfer*>(user);
    const auto now = SteadyClock::now();
    if (!t->connected) {
        // Until the connection (TLS included) is up, the connect time-out rules.
        curl_off_t pretransfer = 0;
        if (curl_easy_getinfo(t->curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK
            || pretransfer <= 0)
            return 0;
        t->connected = true;
        t->lastActivity = now;
    }
    if (up != t->lastUp || down != t->lastDown) {
        t->lastUp = up;
        t->lastDown = down;
        t->lastActivity = now;
        return 0;
    }
    if (now - t->lastActivity > std::chrono::milliseconds(t->ioTimeoutMs)) {
        t->idleTimedOut = true;
        return 1;
    }
    return 0;
}

// The system bundle followed by the extra CA, built once per extra CA file.
// Empty when no extra CA is configured or it cannot be read.
QByteArray trustBundle(CURL* curl, const QString& extraCaFile, bool* systemFound)
{
    static std::mutex mutex;
    static QString cachedFor;
    static QByteArray cached;
    static bool cachedSystemFound = false;
    std::lock_guard<std::mutex> lock(mutex);
    if (cachedFor == extraCaFile) {
        *systemFound = cachedSystemFound;
        return cached;
    }
    QByteArray bundle;
    bool found = false;
    char* systemPath = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemPath) == CURLE_OK && systemPath) {
        QFile sys(QString::fromLocal8Bit(systemPath));
        if (sys.open(QIODevice::ReadOnly)) {
            bundle = sys.readAll();
            found = true;
        }
    }
    if (!found) {
        // TLS layers that verify against the system's own store (Windows)
        // name no bundle file, and a CA bundle given to them replaces that
        // store: the store's roots are exported so the extra CA joins them.
        bundle = platform::systemRootCertificates();
        found = !bundle.isEmpty();
    }
    QFile extra(extraCaFile);
    QByteArray extraPem;
    if (extra.open(QIODevice::ReadOnly))
        extraPem = extra.readAll();
    if (extraPem.isEmpty()) {
        bundle.clear();
    } else {
        if (!bundle.isEmpty() && !bundle.endsWith('\n'))
            bundle.append('\n');
        bundle.append(extraPem);
    }
    cachedFor = extraCaFile;
    cached = bundle;
    cachedSystemFound = found;
    *systemFound = found;
    return bundle;
}

// Loading the system bundle costs more than the whole exchange with a local
// server, so with OpenSSL underneath libcurl one verification store is built
// once (per extra CA file) and handed to every connection.
bool curlUsesOpenSsl3()
{
    static const bool yes = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info && info->ssl_version && QByteArray(info->ssl_version).startsWith("OpenSSL/3")
            && OPENSSL_VERSION_MAJOR == 3;
    }();
    return yes;
}

struct StoreDeleter {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreDeleter>;

// The shared store with a reference for the caller; nullptr when it cannot
// be built (then libcurl's own loading is used).
StorePtr sharedTrustStore(CURL* curl, const QString& extraCaFile)
{
    static std::mutex mutex;
    static bool built = false;
    static QString builtFor;
    // Kept to the end of the process: freeing it after OpenSSL's own exit
    // clean-up would crash.
    static X509_STORE* store = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (!built || builtFor != extraCaFile) {
        built = true;
        builtFor = extraCaFile;
        X509_STORE_free(store); // calls in flight hold their own reference
        store = X509_STORE_new();
        bool loaded = false;
        char* systemPath = nullptr;
        if (store && curl_easy_getinfo(curl, CURLINFO_CAINFO, &systemPath) == CURLE_OK && systemPath)
            loaded = X509_STORE_load_file(store, systemPath) == 1;
        if (loaded && !extraCaFile.isEmpty())
            X509_STORE_load_file(store, QFile::encodeName(extraCaFile).constData());
        if (!loaded) {
            // No system bundle here: libcurl finds the system's trust itself.
            X509_STORE_free(store);
            store = nullptr;
        }
    }
    if (!store)
        return nullptr;
    X509_STORE_up_ref(store);
    return StorePtr(store);
}

CURLcode useSharedStore(CURL*, void* sslContext, void* store)
{
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

HttpExchangeResult httpExchange(const HttpExchangeRequest& request)
{
    initCurlOnce();
    HttpExchangeResult result;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("the HTTP client could not be created");
        return result;
    }
    CURL* c = curl.get();
    Transfer transfer;
    transfer.curl = c;
    transfer.ioTimeoutMs = qMax(1, request.ioTimeoutMs);
    char errorBuffer[CURL_ERROR_SIZE] = { 0 };

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, ""); // no proxy from the environment
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(qMax(1, request.connectTimeoutMs)));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

    // Trust: certificates are verified; the extra CA joins the system store.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const QString caFile = appConfig().caFile;
    QByteArray bundle;
    StorePtr store = curlUsesOpenSsl3() ? sharedTrustStore(c, caFile) : nullptr;
    if (store && curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, useSharedStore) == CURLE_OK) {
        curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, store.get());
        // Nothing for libcurl to load itself: the callback brings the store.
        curl_easy_setopt(c, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        curl_easy_setopt(c, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    } else if (!caFile.isEmpty()) {
        bool systemFound = false;
        bundle = trustBundle(c, caFile, &systemFound);
        if (!bundle.isEmpty()) {
            curl_blob blob { bundle.data(), static_cast<size_t>(bundle.size()), CURL_BLOB_NOCOPY };
            curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob);
            if (!systemFound)
                curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
        }
    }

    curl_slist* headerList = nullptr;
    for (const QByteArray& h : request.headers)
        headerList = curl_slist_append(headerList, h.constData());
    const bool post = request.method == "POST";
    if (post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (request.chunked)
            headerList = curl_slist_append(headerList, "Transfer-Encoding: chunked");
        // No "Expect: 100-continue" round trip before the body.
        headerList = curl_slist_append(headerList, "Expect:");
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers(headerList);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList);

    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    result.body = std::move(transfer.body);

    if (code != CURLE_OK) {
        if (transfer.idleTimedOut)
            result.error = QStringLiteral("Operation timed out: nothing sent or received for %1 ms")
                               .arg(request.ioTimeoutMs);
        else if (transfer.tooLarge)
            result.error = QStringLiteral("The reply is larger than %1 bytes").arg(kMaxReplyBytes);
        else if (errorBuffer[0])
            result.error = QString::fromUtf8(errorBuffer).trimmed();
        else
            result.error = QString::fromUtf8(curl_easy_strerror(code));
        return result;
    }
    if (result.status >= 400) {
        result.error = transfer.statusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(result.status)
                                                     : QString::fromUtf8(transfer.statusLine);
        return result;
    }
    result.ok = true;
    return result;
}
