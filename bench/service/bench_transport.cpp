// What the program's transport costs over a bare libcurl POST of the same
// body to the same local service: log lines, the trust store (system bundle
// plus the extra CA), chunked sending, a fresh handle per call.
#include "../BenchDemoService.h"
#include "base/AppConfig.h"
#include "base/LoginInfo.h"
#include "service/Addresses.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "support/DemoService.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

namespace {

testsupport::DemoService* g_service = nullptr;
const QString kMemberId = QStringLiteral("70001");

// libcurl write callback: appends each received chunk to the std::string given as WRITEDATA and
// returns the full byte count, because returning less makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// A plain POST with Content-Length, trusting `caFile` only.
bool barePost(const std::string& url, const std::string& body, const std::string& authorization,
    const std::string& caFile)
{
    // A new handle on every call means no connection is reused between iterations, so each timed
    // call includes connection and TLS setup.
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, authorization.c_str());
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    // An explicit POSTFIELDSIZE makes libcurl send a Content-Length header and the whole body at
    // once, the plain form this baseline stands for.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    // An empty proxy string turns off any proxy taken from the environment, so the request goes
    // straight to the local service.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    // A reply with an empty body counts as a failure even when the transfer itself succeeded.
    const bool ok = curl_easy_perform(curl) == CURLE_OK && !reply.empty();
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

// Reads the token from TLoginInfo each time it is called.
std::string authorization() { return "Authorization: Bearer " + TLoginInfo::Instance().Token.toStdString(); }

void BM_HTTPS_POST_NEW(benchmark::State& state)
{
    const QString url = URL_CardLog();
    const QString body = CardLogBody(kMemberId);
    for (auto _ : state) {
        // The first empty reply marks the benchmark as errored and stops the loop, so an
        // unreachable service gives no timings.
        if (HTTPS_POST_NEW(url, body).isEmpty()) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
// MinTime(3.0) repeats the call for at least three seconds, so the noise of single local HTTPS
// round trips averages out.
BENCHMARK(BM_HTTPS_POST_NEW)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_BareCurlPost(benchmark::State& state)
{
    const std::string url = URL_CardLog().toStdString();
    const std::string body = CardLogBody(kMemberId).toStdString();
    const std::string auth = authorization();
    const std::string ca = g_service->caFile().toStdString();
    for (auto _ : state) {
        if (!barePost(url, body, auth, ca)) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(BM_BareCurlPost)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The bare POST again, trusting the system bundle plus the CA as the
// program does: separates the trust store's share of the difference.
void BM_BareCurlPostSystemStore(benchmark::State& state)
{
    // Being static, the temporary folder lasts for the rest of the process; the bundle file in it
    // is rewritten each time this benchmark runs.
    static QTemporaryDir dir;
    const QString bundlePath = dir.filePath(QStringLiteral("bundle.pem"));
    QFile bundle(bundlePath);
    // A fixed path to the system CA bundle; where it cannot be opened, the benchmark is skipped
    // instead of measured.
    QFile system(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    QFile extra(g_service->caFile());
    if (!bundle.open(QIODevice::WriteOnly) || !system.open(QIODevice::ReadOnly)
        || !extra.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no system bundle");
        return;
    }
    // The newline keeps the extra CA's first line from joining the last line of the system bundle.
    bundle.write(system.readAll() + "\n" + extra.readAll());
    bundle.close();
    const std::string url = URL_CardLog().toStdString();
    const std::string body = CardLogBody(kMemberId).toStdString();
    const std::string auth = authorization();
    for (auto _ : state) {
        if (!barePost(url, body, auth, bundlePath.toStdString())) {
            state.SkipWithError("no reply");
            break;
        }
    }
}
BENCHMARK(BM_BareCurlPostSystemStore)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen lets the benchmark run with no display, unless QT_QPA_PLATFORM is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runAgainstDemoService(argc, argv, g_service);
}
