// The demo service's request handling in process: any method, address,
// query, bearer token and body on every endpoint, against the seed data.
#include "DemoState.h"
#include "HttpListener.h"
#include "Jwt.h"
#include "ServiceApi.h"

#include <QDateTime>
#include <QUrlQuery>

#include <cstdint>
#include <cstdlib>

namespace {

// data[0] modulo 15 picks the path, so every byte value selects one. For example, 17 % 15 = 2
// gives "/v2/jauth/shop/auth".
const char* const kPaths[] = { "/shops/login_sms_send", "/shops/login_sms_send_subid", "/v2/jauth/shop/auth",
    "/store/login", "/v2/jauth/refresh", "/api/save", "/member/card/current", "/shop_card/point_use",
    "/shop_card/stamp_use", "/shop_card/use_benefit", "/open/member/card/benefit", "/shop/add_memo",
    "/member/pos_info", "/shop_card/log", "/v2/gql" };
// data[1] modulo 4 picks the method.
const char* const kMethods[] = { "GET", "POST", "PUT", "OTHER" };

// The service is built once, as a static in the entry, so the seed is loaded and the tokens are
// signed once per process rather than once per input.
struct Service {
    Service()
        : signer("fuzz-signing-key")
        , api(state, signer, QStringLiteral("1234"))
    {
        QString error;
        // Without the seed, every input would run against empty data, so the run stops here
        // instead.
        if (!state.loadSeed(QStringLiteral(PUNCHLY_DEMO_DATA), &error))
            abort();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        tokens[0] = signer.sign(QStringLiteral("1001"), QStringLiteral("01011112222"), now + 3600, now);
        tokens[1] = signer.sign(QStringLiteral("2002"), QStringLiteral("01033334444"), now + 3600, now);
    }
    demo::DemoState state;
    demo::JwtSigner signer;
    demo::ServiceApi api;
    QByteArray tokens[2];
    int runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // This object persists across inputs, so state changed by one input is seen by the next until
    // the periodic restore.
    static Service service;
    // Saves add to the data: start from the seed again now and then.
    if (++service.runs % 1000 == 0)
        service.state.restoreSeed();
    // Inputs shorter than three bytes lack the three selector bytes and are skipped.
    if (size < 3)
        return 0;
    // Bytes 0-2: endpoint, method, token kind; then query, token text and
    // body separated by 0x00.
    const QList<QByteArray> parts
        = QByteArray(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3)).split('\0');
    demo::HttpRequest request;
    request.path = QString::fromLatin1(kPaths[data[0] % std::size(kPaths)]);
    request.method = kMethods[data[1] % std::size(kMethods)];
    // parts.value returns an empty array for a missing part, so short inputs give an empty query,
    // token text or body.
    request.rawQuery = parts.value(0);
    request.query = QUrlQuery(QString::fromUtf8(request.rawQuery));
    QByteArray token;
    // 0 sends no header, 1 and 2 send the two signed seed tokens, and 3 sends the fuzzer's own
    // text.
    switch (data[2] % 4) {
    case 0:
        break;
    case 1:
        token = service.tokens[0];
        break;
    case 2:
        token = service.tokens[1];
        break;
    default:
        token = parts.value(1);
        break;
    }
    if (!token.isEmpty())
        request.headers.append({ "authorization", "Bearer " + token });
    request.body = parts.value(2);
    request.remote = QHostAddress(QHostAddress::LocalHost);

    (void)service.api.authenticated(request);
    bool changed = false;
    const demo::HttpReply reply = service.api.handle(request, &changed);
    // Any reply status outside 200 to 599 counts as a finding and aborts.
    if (reply.status < 200 || reply.status > 599)
        abort();
    (void)service.signer.verify(parts.value(1), QDateTime::currentSecsSinceEpoch());
    return 0;
}
