// What the demo service's memory does under hostile clients. Each benchmark
// starts a fresh service, floods it with one shape of input and reports the
// service's resident memory before, after (once the flood is over and the
// service has settled) and at its peak, plus what the service did about it.
// Run by hand: bench/demo/bench_demo_flood (Linux: it reads /proc).
#include "DemoBenchMain.h"
#include "DemoClients.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QWebSocket>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using demotest::RawConnection;
using demotest::WsClient;
using testsupport::DemoService;
using testsupport::waitFor;

namespace {

// The demo service started by this process (the newest, if several).
qint64 servicePid()
{
    qint64 found = 0;
    const QString self = QString::number(getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        // pid (comm) state ppid ...
        const qsizetype close = line.lastIndexOf(u')');
        const QStringList rest = line.mid(close + 2).split(u' ');
        if (line.contains(QStringLiteral("(punchly-demo-se")) && rest.value(1) == self)
            found = std::max(found, entry.toLongLong());
    }
    return found;
}

// A line of /proc/PID/status in MiB ("VmRSS", "VmHWM").
double statusMiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression number(QStringLiteral("(\\d+)"));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return number.match(QString::fromLatin1(line)).captured(1).toDouble() / 1024.0;
    }
    return -1;
}

void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// One flood against a fresh service: `flood` does it and fills counters of
// its own; the memory counters are added here.
template <typename Flood> void runFlood(benchmark::State& state, const QStringList& options, Flood flood)
{
    DemoService service(options);
    if (!service.started()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const qint64 pid = servicePid();
    settle(500);
    const double before = statusMiB(pid, "VmRSS");
    for (auto _ : state)
        flood(service, state);
    settle(2000);
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_MiB"] = statusMiB(pid, "VmRSS");
    state.counters["rss_peak_MiB"] = statusMiB(pid, "VmHWM");
    state.counters["still_answers"] = service.journal().is_object() ? 1 : 0;
}

// 1,000 log reports of 1,000,000 bytes each, on one kept-alive connection.
void BM_LogPosts(benchmark::State& state)
{
    runFlood(state, {}, [](DemoService& service, benchmark::State& s) {
        const std::string body = "msg=" + std::string(1000000, 'x');
        const std::string url = (service.logUrl() + QStringLiteral("/api/log")).toStdString();
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
        int accepted = 0;
        for (int i = 0; i < 1000; ++i) {
            long status = 0;
            if (curl_easy_perform(curl) == CURLE_OK)
                curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            accepted += status == 200 ? 1 : 0;
        }
        curl_easy_cleanup(curl);
        s.counters["posted"] = accepted;
        s.counters["journaled"] = double(service.journal()["logs"].size());
    });
}
BENCHMARK(BM_LogPosts)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 messages of 1,000,000 bytes from a tablet through the relay to the
// program, each journaled on the way.
void BM_RelayedMessages(benchmark::State& state)
{
    runFlood(state, {}, [](DemoService& service, benchmark::State& s) {
        const QString token = service.tokenFor(QStringLiteral("1001"));
        WsClient program(service), tablet(service);
        if (!program.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + token)
            || !tablet.open(service.wsUrl() + QStringLiteral("/ws/tablet/?type=tablet&token=") + token)) {
            s.SkipWithError("no WebSocket");
            return;
        }
        tablet.socket.setOutgoingFrameSize(2 * 1024 * 1024);
        const QString message(1000000, u'x');
        int received = 0;
        QObject::connect(&program.socket, &QWebSocket::textMessageReceived, [&] {
            ++received;
            program.received.clear();
        });
        for (int i = 0; i < 1000; ++i) {
            tablet.socket.sendTextMessage(message);
            // A few in flight at a time, as a busy tablet would have.
            waitFor([&] { return received >= i - 4 || program.disconnected; }, 10000);
        }
        waitFor([&] { return received == 1000 || program.disconnected; }, 30000);
        s.counters["relayed"] = received;
        s.counters["journaled"] = double(service.journal()["ws"].size());
    });
}
BENCHMARK(BM_RelayedMessages)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A chunked body of up to 400 MB, sent until the service answers.
void BM_ChunkedBody(benchmark::State& state)
{
    runFlood(state, {}, [](DemoService& service, benchmark::State& s) {
        RawConnection raw(service, service.httpPort(), false);
        raw.socket->write("POST /api/log HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk = "100000\r\n" + QByteArray(1024 * 1024, 'x') + "\r\n";
        qint64 sent = 0;
        while (sent < 400LL * 1000 * 1000 && !raw.answer.contains("\r\n\r\n")
            && raw.socket->state() == QAbstractSocket::ConnectedState) {
            raw.socket->write(chunk);
            sent += chunk.size();
            raw.socket->waitForBytesWritten(5000);
            raw.answer += raw.socket->readAll();
        }
        const QByteArray head = raw.readHead(60000);
        s.counters["sent_MiB"] = double(sent) / (1024 * 1024);
        s.counters["answer_413"] = head.startsWith("HTTP/1.1 413") ? 1 : 0;
    });
}
BENCHMARK(BM_ChunkedBody)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,500 tablets of one shop, all at once.
void BM_Tablets(benchmark::State& state)
{
    runFlood(state, {}, [](DemoService& service, benchmark::State& s) {
        const QString url = service.wsUrl() + QStringLiteral("/ws/tablet/?type=tablet&token=")
            + service.tokenFor(QStringLiteral("1001"));
        std::vector<std::unique_ptr<WsClient>> tablets;
        for (int i = 0; i < 1500; ++i) {
            tablets.push_back(std::make_unique<WsClient>(service));
            tablets.back()->socket.open(QUrl(url));
        }
        const auto settled = [&] {
            return std::all_of(tablets.begin(), tablets.end(), [](const auto& t) {
                return t->socket.state() == QAbstractSocket::ConnectedState || t->disconnected
                    || t->socket.error() != QAbstractSocket::UnknownSocketError;
            });
        };
        waitFor(settled, 120000);
        settle(1000);
        s.counters["attached"] = double(std::count_if(tablets.begin(), tablets.end(),
            [](const auto& t) { return t->socket.state() == QAbstractSocket::ConnectedState; }));
    });
}
BENCHMARK(BM_Tablets)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 400 requests that stop halfway through their header, held past the
// header time-out and the 2 s in which the service drops what still arrives.
void BM_HalfSentRequests(benchmark::State& state)
{
    runFlood(state, {}, [](DemoService& service, benchmark::State& s) {
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 400; ++i) {
            held.push_back(std::make_unique<RawConnection>(service, service.httpPort(), false));
            held.back()->socket->write("POST /api/log HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Le");
        }
        settle(15000);
        s.counters["held_after_15s"] = double(std::count_if(held.begin(), held.end(),
            [](const auto& c) { return c->socket->state() == QAbstractSocket::ConnectedState; }));
    });
}
BENCHMARK(BM_HalfSentRequests)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// As many silent connections to the plain HTTP port as this process may
// open (up to 20,000), held while a client asks for the status page.
void BM_HeldConnections(benchmark::State& state)
{
    runFlood(state, {}, [](DemoService& service, benchmark::State& s) {
        rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        const int count = int(std::min<rlim_t>(20000, limit.rlim_cur > 600 ? limit.rlim_cur - 500 : 100));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < count; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QStringLiteral("127.0.0.1"), quint16(service.httpPort()));
            if (i % 500 == 499)
                settle(50);
        }
        settle(1000);
        const testsupport::HttpResult probe = testsupport::httpCall(
            QStringLiteral("GET"), service.logUrl() + QStringLiteral("/"), {}, {}, {}, false, 5000);
        s.counters["connections"] = count;
        s.counters["answered_while_held"] = probe.status == 200 ? 1 : 0;
        s.counters["still_open"] = double(std::count_if(held.begin(), held.end(),
            [](const auto& c) { return c->state() == QAbstractSocket::ConnectedState; }));
    });
}
BENCHMARK(BM_HeldConnections)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Room for the held connections of this process.
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return runDemoBenchmarks(argc, argv);
}
