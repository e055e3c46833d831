#include "HttpExchange.h"

#include "base/AppConfig.h"
#include "platform/Platform.h"

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

// OpenSSL's certificate store and TLS context, only passed through: the
// functions that use them are looked up by name in the loaded libraries, so
// no OpenSSL header is needed (the Windows build, on Schannel, has none).
struct x509_store_st;
struct ssl_ctx_st;
using X509_STORE = x509_store_st;
using SSL_CTX = ssl_ctx_st;

namespace {

using SteadyClock = std::chrono::steady_clock;

// libcurl (with the twenty-odd libraries it pulls in) and OpenSSL are loaded
// when the first exchange needs them, not at every start of the program:
// most starts show the login screen or the icon long before any request.
struct CurlLib {
    bool loaded = false;
    QString error; // why libcurl could not be loaded
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_version_info) version_info = nullptr;
    // OpenSSL, for the shared certificate store; absent when not loadable.
    bool sslLoaded = false;
    X509_STORE* (*store_new)() = nullptr;
    void (*store_free)(X509_STORE*) = nullptr;
    int (*store_up_ref)(X509_STORE*) = nullptr;
    int (*store_load_file)(X509_STORE*, const char*) = nullptr;
    void (*ctx_set1_cert_store)(SSL_CTX*, X509_STORE*) = nullptr;
};

template <typename F> bool resolve(QLibrary& library, const char* name, F& target)
{
    target = reinterpret_cast<F>(library.resolve(name));
    return target != nullptr;
}

const CurlLib& lib()
{
    static const CurlLib loaded = [] {
        CurlLib l;
        // Kept loaded to the end of the process.
        static QLibrary curl(QStringLiteral(PUNCHLY_CURL_LIBRARY));
        if (!curl.load()) {
            l.error = QStringLiteral("libcurl could not be loaded: ") + curl.errorString();
            return l;
        }
        l.loaded = resolve(curl, "curl_global_init", l.global_init)
            && resolve(curl, "curl_easy_init", l.easy_init)
            && resolve(curl, "curl_easy_cleanup", l.easy_cleanup)
            && resolve(curl, "curl_easy_setopt", l.easy_setopt)
            && resolve(curl, "curl_easy_getinfo", l.easy_getinfo)
            && resolve(curl, "curl_easy_perform", l.easy_perform)
            && resolve(curl, "curl_easy_strerror", l.easy_strerror)
            && resolve(curl, "curl_slist_append", l.slist_append)
            && resolve(curl, "curl_slist_free_all", l.slist_free_all)
            && resolve(curl, "curl_version_info", l.version_info);
        if (!l.loaded) {
            l.error = QStringLiteral("libcurl could not be loaded: ") + curl.errorString();
            return l;
        }
        l.global_init(CURL_GLOBAL_DEFAULT);
        static QLibrary crypto(QStringLiteral(PUNCHLY_CRYPTO_LIBRARY));
        static QLibrary ssl(QStringLiteral(PUNCHLY_SSL_LIBRARY));
        l.sslLoaded = crypto.load() && ssl.load() && resolve(crypto, "X509_STORE_new", l.store_new)
            && resolve(crypto, "X509_STORE_free", l.store_free)
            && resolve(crypto, "X509_STORE_up_ref", l.store_up_ref)
            && resolve(crypto, "X509_STORE_load_file", l.store_load_file)
            && resolve(ssl, "SSL_CTX_set1_cert_store", l.ctx_set1_cert_store);
        // A fault inside them is then reported with their names.
        platform::refreshFaultModules();
        return l;
    }();
    return loaded;
}

// A reply larger than this is refused rather than held in memory.
constexpr qsizetype kMaxReplyBytes = 64 * 1024 * 1024;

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
    const std::atomic<bool>* abandon = nullptr;
    bool abandoned = false;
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
    if (t->abandon && t->abandon->load()) {
        t->abandoned = true;
        return 1;
    }
    const auto now = SteadyClock::now();
    if (!t->connected) {
        // Until the connection (TLS included) is up, the connect time-out rules.
        curl_off_t pretransfer = 0;
        if (lib().easy_getinfo(t->curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer) != CURLE_OK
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

int countCertificates(const QByteArray& pem) { return int(pem.count("-----BEGIN CERTIFICATE-----")); }

// The system's trusted certificates as PEM: libcurl's own bundle file when it
// has one, otherwise the platform's store (Windows); empty where neither is.
QByteArray systemTrustPem(CURL* curl)
{
    char* systemPath = nullptr;
    if (lib().easy_getinfo(curl, CURLINFO_CAINFO, &systemPath) == CURLE_OK && systemPath) {
        QFile sys(QString::fromLocal8Bit(systemPath));
        if (sys.open(QIODevice::ReadOnly))
            return sys.readAll();
    }
    return platform::systemRootCertificatesPem();
}

// Whether libcurl finds the system's trust by itself: a bundle file or folder
// set at its build, or a TLS layer that uses the system store (Schannel).
bool libcurlHasDefaultTrust(CURL* curl)
{
    char* path = nullptr;
    if (lib().easy_getinfo(curl, CURLINFO_CAINFO, &path) == CURLE_OK && path)
        return true;
    if (lib().easy_getinfo(curl, CURLINFO_CAPATH, &path) == CURLE_OK && path)
        return true;
    const curl_version_info_data* info = lib().version_info(CURLVERSION_NOW);
    return info && info->ssl_version && QByteArray(info->ssl_version).startsWith("Schannel");
}

// The system's certificates followed by the extra CA, built once per extra CA
// file. `systemFound` is false when the system's part could not be had as
// PEM (then the TLS layer is asked to add the system store itself).
struct TrustBundle {
    QByteArray pem; // empty when the extra CA cannot be read
    bool systemFound = false;
    QString file; // the same bundle on disk, for TLS layers that take no memory bundle
    int certificates = 0; // in `pem`, for the exchange's trust label
};

TrustBundle trustBundle(CURL* curl, const QString& extraCaFile, bool wantFile)
{
    static std::mutex mutex;
    static QString cachedFor;
    static bool cachedValid = false;
    static TrustBundle cached;
    // One folder per process for the bundle file; removed at exit.
    static QTemporaryDir fileFolder;
    std::lock_guard<std::mutex> lock(mutex);
    if (!cachedValid || cachedFor != extraCaFile) {
        cached = TrustBundle();
        QFile extra(extraCaFile);
        QByteArray extraPem;
        if (extra.open(QIODevice::ReadOnly))
            extraPem = extra.readAll();
        if (!extraPem.isEmpty()) {
            cached.pem = systemTrustPem(curl);
            cached.systemFound = !cached.pem.isEmpty();
            if (!cached.pem.isEmpty() && !cached.pem.endsWith('\n'))
                cached.pem.append('\n');
            cached.pem.append(extraPem);
            cached.certificates = countCertificates(cached.pem);
        }
        cachedFor = extraCaFile;
        cachedValid = true;
    }
    if (wantFile && cached.file.isEmpty() && !cached.pem.isEmpty() && fileFolder.isValid()) {
        static int serial = 0;
        const QString path = fileFolder.filePath(QStringLiteral("trust-%1.pem").arg(++serial));
        QFile out(path);
        if (out.open(QIODevice::WriteOnly) && out.write(cached.pem) == cached.pem.size() && out.flush())
            cached.file = path;
    }
    return cached;
}

// Loading the system bundle costs more than the whole exchange with a local
// server, so with OpenSSL underneath libcurl one verification store is built
// once (per extra CA file) and handed to every connection.
bool curlUsesOpenSsl3()
{
    static const bool yes = [] {
        const curl_version_info_data* info = lib().version_info(CURLVERSION_NOW);
        return info && info->ssl_version && QByteArray(info->ssl_version).startsWith("OpenSSL/3");
    }();
    return yes;
}

struct StoreDeleter {
    void operator()(X509_STORE* s) const { lib().store_free(s); }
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
        lib().store_free(store); // calls in flight hold their own reference
        store = lib().store_new();
        bool loaded = false;
        char* systemPath = nullptr;
        if (store && lib().easy_getinfo(curl, CURLINFO_CAINFO, &systemPath) == CURLE_OK && systemPath)
            loaded = lib().store_load_file(store, systemPath) == 1;
        if (loaded && !extraCaFile.isEmpty())
            lib().store_load_file(store, QFile::encodeName(extraCaFile).constData());
        if (!loaded) {
            // No system bundle here: libcurl finds the system's trust itself.
            lib().store_free(store);
            store = nullptr;
        }
    }
    if (!store)
        return nullptr;
    lib().store_up_ref(store);
    return StorePtr(store);
}

CURLcode useSharedStore(CURL*, void* sslContext, void* store)
{
    lib().ctx_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

struct CurlDeleter {
    void operator()(CURL* c) const { lib().easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { lib().slist_free_all(l); }
};

} // namespace

HttpExchangeResult httpExchange(const HttpExchangeRequest& request)
{
    HttpExchangeResult result;
    if (!lib().loaded) {
        result.error = lib().error;
        return result;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(lib().easy_init());
    if (!curl) {
        result.error = QStringLiteral("the HTTP client could not be created");
        return result;
    }
    CURL* c = curl.get();
    Transfer transfer;
    transfer.curl = c;
    transfer.ioTimeoutMs = qMax(1, request.ioTimeoutMs);
    transfer.abandon = request.abandon;
    char errorBuffer[CURL_ERROR_SIZE] = { 0 };

    const QByteArray url = request.url.toUtf8();
    lib().easy_setopt(c, CURLOPT_URL, url.constData());
    lib().easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    lib().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib().easy_setopt(c, CURLOPT_PROXY, ""); // no proxy from the environment
    lib().easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    lib().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    lib().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(qMax(1, request.connectTimeoutMs)));
    lib().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib().easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    lib().easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    lib().easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    lib().easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    lib().easy_setopt(c, CURLOPT_HEADERDATA, &transfer);

    // Trust: certificates are verified; the extra CA joins the system store.
    lib().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib().easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const QString caFile = appConfig().caFile;
    TrustBundle bundle;
    StorePtr store = curlUsesOpenSsl3() && lib().sslLoaded ? sharedTrustStore(c, caFile) : nullptr;
    if (store && lib().easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, useSharedStore) == CURLE_OK) {
        lib().easy_setopt(c, CURLOPT_SSL_CTX_DATA, store.get());
        // Nothing for libcurl to load itself: the callback brings the store.
        lib().easy_setopt(c, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        lib().easy_setopt(c, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        result.trust = QStringLiteral("shared store");
    } else if (caFile.isEmpty()) {
        if (libcurlHasDefaultTrust(c)) {
            result.trust = QStringLiteral("libcurl default");
        } else {
            // No bundle of libcurl's own (OpenSSL or wolfSSL on Windows): the
            // system store, or nothing would be trusted.
            lib().easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
            result.trust = QStringLiteral("system store");
        }
    } else {
        // A bundle given to libcurl replaces its own trust (Schannel trusts
        // nothing else), so the system's certificates travel in it.
        bundle = trustBundle(c, caFile, false);
        if (!bundle.pem.isEmpty()) {
            curl_blob blob { bundle.pem.data(), static_cast<size_t>(bundle.pem.size()), CURL_BLOB_NOCOPY };
            if (lib().easy_setopt(c, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK) {
                result.trust = QStringLiteral("bundle in memory");
            } else {
                // TLS layers without memory bundles read the same from a file.
                bundle = trustBundle(c, caFile, true);
                // An empty name fails the verification, as it must when the
                // bundle could not be written; the label says why.
                lib().easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(bundle.file).constData());
                result.trust = bundle.file.isEmpty() ? QStringLiteral("bundle file not written")
                                                     : QStringLiteral("bundle file");
            }
            result.trust += QStringLiteral(" (%1 certificates)").arg(bundle.certificates);
            // libcurl reads its certificate folder beside any bundle; with
            // neither a system bundle nor a folder, the TLS layer adds the
            // system store itself (OpenSSL and wolfSSL on Windows).
            char* systemFolder = nullptr;
            if (lib().easy_getinfo(c, CURLINFO_CAPATH, &systemFolder) == CURLE_OK && systemFolder) {
                result.trust += QStringLiteral(", system folder ") + QString::fromLocal8Bit(systemFolder);
            } else if (!bundle.systemFound) {
                lib().easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
                result.trust += QStringLiteral(", system store");
            }
        } else {
            result.trust = QStringLiteral("libcurl default");
        }
    }

    curl_slist* headerList = nullptr;
    for (const QByteArray& h : request.headers)
        headerList = lib().slist_append(headerList, h.constData());
    const bool post = request.method == "POST";
    if (post) {
        lib().easy_setopt(c, CURLOPT_POST, 1L);
        lib().easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        lib().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        if (request.chunked)
            headerList = lib().slist_append(headerList, "Transfer-Encoding: chunked");
        // No "Expect: 100-continue" round trip before the body.
        headerList = lib().slist_append(headerList, "Expect:");
    } else {
        lib().easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    std::unique_ptr<curl_slist, SlistDeleter> headers(headerList);
    lib().easy_setopt(c, CURLOPT_HTTPHEADER, headerList);

    const CURLcode code = lib().easy_perform(c);
    lib().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    result.body = std::move(transfer.body);

    if (code != CURLE_OK) {
        if (transfer.abandoned)
            result.error = QStringLiteral("Abandoned: the program is ending");
        else if (transfer.idleTimedOut)
            result.error = QStringLiteral("Operation timed out: nothing sent or received for %1 ms")
                               .arg(request.ioTimeoutMs);
        else if (transfer.tooLarge)
            result.error = QStringLiteral("The reply is larger than %1 bytes").arg(kMaxReplyBytes);
        else if (errorBuffer[0])
            result.error = QString::fromUtf8(errorBuffer).trimmed();
        else
            result.error = QString::fromUtf8(lib().easy_strerror(code));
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
