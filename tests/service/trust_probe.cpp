// One HTTPS exchange with the program's HTTP code, built against another
// libcurl (another TLS layer) than the program. Prints what happened:
//   tls=, cainfo= and capath= (libcurl's own bundle and folder), ok=, status=, trust= (how the
//   certificate was checked), error=; one per line.
// Arguments: URL [CA-FILE]
#include "base/AppConfig.h"
#include "service/HttpExchange.h"

#include <curl/curl.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: trust_probe URL [CA-FILE]\n");
        return 2;
    }
    AppConfig config;
    if (argc > 2)
        config.caFile = QString::fromLocal8Bit(argv[2]);
    config.httpsConnectTimeoutMs = 5000;
    config.httpsIoTimeoutMs = 5000;
    installAppConfig(config);
    HttpExchangeRequest request;
    request.url = QString::fromLocal8Bit(argv[1]);
    const HttpExchangeResult result = httpExchange(request);
    if (CURL* curl = curl_easy_init()) {
        char* cainfo = nullptr;
        char* capath = nullptr;
        curl_easy_getinfo(curl, CURLINFO_CAINFO, &cainfo);
        curl_easy_getinfo(curl, CURLINFO_CAPATH, &capath);
        std::printf("cainfo=%s\ncapath=%s\n", cainfo ? cainfo : "", capath ? capath : "");
        curl_easy_cleanup(curl);
    }
    std::printf("tls=%s\nok=%d\nstatus=%ld\ntrust=%s\nerror=%s\n",
        curl_version_info(CURLVERSION_NOW)->ssl_version, result.ok ? 1 : 0, result.status,
        result.trust.toUtf8().constData(), result.error.toUtf8().constData());
    return 0;
}
