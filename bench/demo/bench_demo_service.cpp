// How fast the demo service starts, and whether a burst of simultaneous HTTPS
// clients each gets its own, correct answer.
#include "DemoBenchMain.h"
#include "support/DemoService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>
#include <chrono>
#include <curl/curl.h>
#include <string>
#include <vector>

using testsupport::DemoService;

namespace {

// The libcurl write callback appends each received piece to the std::string given as WRITEDATA.
// Returning size * count tells libcurl the whole piece was taken; any other value would end the
// transfer.
size_t appendTo(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// One request and what came back. done and status are set only when the transfer ended with
// CURLE_OK, so a failed or timed-out transfer keeps done false and status 0.
struct Exchange {
    std::string url;
    std::string body;
    std::string reply;
    long status = 0;
    bool done = false;
};

// Runs every exchange at once (one connection each) and waits for all.
void runConcurrently(
    std::vector<Exchange>& exchanges, const std::string& caFile, const std::string& authorization)
{
    CURLM* multi = curl_multi_init();
    // One header list is shared by every handle. It has to outlive every transfer, which is why it
    // is freed only after all handles are cleaned up.
    curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    std::vector<CURL*> handles;
    for (auto& exchange : exchanges) {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, exchange.url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, exchange.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(exchange.body.size()));
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
        // Every exchange gets a connection of its own, closed after its transfer, so the burst
        // really opens one TLS connection per client.
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange.reply);
        // The exchange's address travels with the handle, so the completion loop can tell which
        // exchange finished. The vector must not be resized while transfers run.
        curl_easy_setopt(curl, CURLOPT_PRIVATE, &exchange);
        curl_multi_add_handle(multi, curl);
        handles.push_back(curl);
    }
    int running = 0;
    do {
        curl_multi_perform(multi, &running);
        // The poll waits at most 100 ms for activity, so the loop does not spin. running drops to
        // 0 once every transfer has ended, and each ends by its 30 s time-out at the latest.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        int left = 0;
        // Completions are drained after every perform, including the last one, so a transfer that
        // finishes just as running reaches 0 is still recorded.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Exchange* exchange = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &exchange);
            if (message->data.result == CURLE_OK) {
                exchange->done = true;
                curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &exchange->status);
            }
        }
    } while (running > 0);
    for (CURL* curl : handles) {
        curl_multi_remove_handle(multi, curl);
        curl_easy_cleanup(curl);
    }
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
}

std::string phoneOf(int i)
{
    char phone[16];
    // For example, i = 42 gives "01090000042". The 11 characters plus the terminator fit in 16
    // bytes for any i below 10,000,000.
    std::snprintf(phone, sizeof phone, "0109%07d", i);
    return phone;
}

void BM_ServiceStartUp(benchmark::State& state)
{
    {
        // Constructing and destroying one service before the loop keeps the one-time work out of
        // every timed iteration.
        DemoService warmUp;
    } // certificates are made once per process
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        DemoService service;
        // Only construction falls between the two clock reads, and under UseManualTime only this
        // interval counts. The service's destruction at the end of the iteration is therefore
        // untimed.
        const auto ready = std::chrono::steady_clock::now();
        if (!service.started()) {
            state.SkipWithError("the service did not start");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ready - started).count());
    }
}
BENCHMARK(BM_ServiceStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Wave 1: `clients` simultaneous saves, one new member each, with a distinct
// count. Wave 2: `clients` simultaneous balance reads; each must see its own
// member's count. A lost or crossed answer fails the run.
void BM_ConcurrentClients(benchmark::State& state)
{
    // The range is the Arg, 200 here, so each iteration sends 400 requests.
    const int clients = int(state.range(0));
    DemoService service;
    if (!service.started()) {
        state.SkipWithError("the service did not start");
        return;
    }
    const std::string ca = service.caFile().toStdString();
    const std::string authorization
        = "Authorization: Bearer " + service.tokenFor(QStringLiteral("1001")).toStdString();
    const std::string base = service.serviceUrl().toStdString();
    int lost = 0, crossed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The reset and the building of the bodies below stay outside the timed part.
        service.reset();
        std::vector<Exchange> saves(clients), reads(clients);
        for (int i = 0; i < clients; ++i) {
            saves[i].url = base + "/api/save";
            // Each client has its own phone and point i + 1. For example, client 0 saves
            // "01090000000" with point "1", and its read of that phone must then answer current2
            // "1".
            saves[i].body = R"({"type":"phone","phone":")" + phoneOf(i)
                + R"(","sex":"","age":"","level_id":"","staff":"","memo":"","price":"0","point":")"
                + std::to_string(i + 1) + "\"}";
            reads[i].url = base + "/member/card/current";
            reads[i].body = R"({"id":"1001","member_phone":")" + phoneOf(i) + "\"}";
        }
        state.ResumeTiming();
        // Reads start only after every save has finished, so each member already exists when it is
        // read.
        runConcurrently(saves, ca, authorization);
        runConcurrently(reads, ca, authorization);
        state.PauseTiming();
        for (int i = 0; i < clients; ++i) {
            // A transfer that failed, timed out or got a status other than 200 counts as lost.
            // crossed counts only answers that arrived but carried the wrong content.
            if (!saves[i].done || saves[i].status != 200 || !reads[i].done || reads[i].status != 200) {
                ++lost;
                continue;
            }
            const auto save = nlohmann::json::parse(saves[i].reply, nullptr, false);
            const auto read = nlohmann::json::parse(reads[i].reply, nullptr, false);
            if (save.is_discarded() || save.value("result", false) != true || read.is_discarded()
                || read.value("current2", std::string()) != std::to_string(i + 1))
                ++crossed;
        }
        const auto journal = service.journal();
        // Exactly one journal entry per save and per read is expected. Any other count, more or
        // fewer, adds one lost for the iteration.
        if (int(journal["requests"].size()) != 2 * clients)
            ++lost;
        state.ResumeTiming();
    }
    state.counters["lost"] = lost;
    state.counters["crossed"] = crossed;
    // An iteration-invariant rate multiplies 400 by the number of iterations and divides by the
    // run's time, giving the service's requests per second.
    state.counters["requests_per_s"]
        = benchmark::Counter(2.0 * clients, benchmark::Counter::kIsIterationInvariantRate);
    // Any lost or crossed answer over the five iterations marks the whole run as failed.
    if (lost || crossed)
        state.SkipWithError("answers were lost or crossed");
}
BENCHMARK(BM_ConcurrentClients)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

// This main has no set-up of its own: the Qt application and libcurl come from runDemoBenchmarks.
int main(int argc, char** argv) { return runDemoBenchmarks(argc, argv); }
