// A stand-in for the update library with the same C functions. It records the
// calls it gets, and answers a check from a thread of its own according to
// the feed address: ".../found", ".../notfound", ".../error", ".../cancel" or
// ".../found-then-cancel".
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
using Callback = void (*)();
std::mutex g_mutex;
std::string g_calls;
std::string g_url;
Callback g_found = nullptr;
Callback g_notFound = nullptr;
Callback g_error = nullptr;
Callback g_cancelled = nullptr;

void record(const std::string& call)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_calls += call + ";";
}

std::string narrow(const wchar_t* w)
{
    std::string out;
    for (; w && *w; ++w)
        out += *w < 128 ? char(*w) : '?';
    return out;
}

bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}
} // namespace

FAKE_EXPORT void win_sparkle_set_app_details(
    const wchar_t* company, const wchar_t* app, const wchar_t* version)
{
    record("details(" + narrow(company) + "," + narrow(app) + "," + narrow(version) + ")");
}

FAKE_EXPORT void win_sparkle_set_automatic_check_for_updates(int state)
{
    record("automatic(" + std::to_string(state) + ")");
}

FAKE_EXPORT void win_sparkle_set_appcast_url(const char* url)
{
    record(std::string("url(") + url + ")");
    std::lock_guard<std::mutex> lock(g_mutex);
    g_url = url;
}

FAKE_EXPORT void win_sparkle_set_did_find_update_callback(Callback cb)
{
    record("found-callback");
    g_found = cb;
}

FAKE_EXPORT void win_sparkle_set_did_not_find_update_callback(Callback cb)
{
    record("notfound-callback");
    g_notFound = cb;
}

FAKE_EXPORT void win_sparkle_set_error_callback(Callback cb)
{
    record("error-callback");
    g_error = cb;
}

FAKE_EXPORT void win_sparkle_set_update_cancelled_callback(Callback cb)
{
    record("cancelled-callback");
    g_cancelled = cb;
}

FAKE_EXPORT void win_sparkle_init() { record("init"); }

FAKE_EXPORT void win_sparkle_check_update_with_ui_and_install()
{
    record("check");
    std::string url;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        url = g_url;
    }
    // Like the real library: the answer comes later, from another thread.
    std::thread([url] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (endsWith(url, "/found-then-cancel")) {
            g_found();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            g_cancelled();
        } else if (endsWith(url, "/notfound")) {
            g_notFound();
        } else if (endsWith(url, "/found")) {
            g_found();
        } else if (endsWith(url, "/cancel")) {
            g_cancelled();
        } else {
            g_error();
        }
    }).detach();
}

// For the tests: the calls so far, then forgotten.
FAKE_EXPORT const char* fake_update_take_calls()
{
    static std::string taken;
    std::lock_guard<std::mutex> lock(g_mutex);
    taken = g_calls;
    g_calls.clear();
    return taken.c_str();
}
