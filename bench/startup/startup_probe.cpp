// Starts one program and measures it until its window of a given size is on
// the X display, mapped and painted: wall time from the start, the child's CPU
// time and its peak resident memory (getrusage of the child, which is then
// killed, so the figures cover the start alone).
//
//   startup_probe WIDTH HEIGHT TIMEOUT_MS -- PROGRAM [ARGUMENTS...]
// prints one line: "wall_ms=<n> cpu_ms=<n> maxrss_kib=<n>"; exit status 1 on
// a time-out or a failed start.
//
// "Painted": the window's pixels differ from what the screen showed there
// before the program started (a new window without a background shows what
// lies under it until its first frame arrives).
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::vector<uint8_t> grab(xcb_connection_t* c, xcb_drawable_t d, int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> reply(
        xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, x, y, w, h, ~0u), &error));
    std::free(error);
    if (!reply)
        return {};
    const uint8_t* data = xcb_get_image_data(reply.get());
    return std::vector<uint8_t>(data, data + xcb_get_image_data_length(reply.get()));
}

// Share of differing bytes above 1 %: a real frame, not a stray pixel.
bool differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.empty() || b.empty() || a.size() != b.size())
        return false;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += a[i] != b[i];
    return n * 100 > a.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fprintf(stderr, "usage: startup_probe WIDTH HEIGHT TIMEOUT_MS -- PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const int timeoutMs = std::atoi(argv[3]);

    // A display busy with other clients may refuse a connection now and then.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    for (int attempt = 0; attempt < 20 && xcb_connection_has_error(c); ++attempt) {
        xcb_disconnect(c);
        usleep(50 * 1000);
        c = xcb_connect(nullptr, nullptr);
    }
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_probe: no X display (set DISPLAY, e.g. run under Xvfb)\n");
        return 2;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    // What the screen shows before the program runs.
    const std::vector<uint8_t> before
        = grab(c, screen->root, 0, 0, screen->width_in_pixels, screen->height_in_pixels);
    xcb_flush(c);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    const auto t0 = Clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[5], &actions, nullptr, argv + 5, environ) != 0) {
        std::fprintf(stderr, "startup_probe: cannot start %s\n", argv[5]);
        return 1;
    }

    xcb_window_t window = XCB_NONE;
    int16_t wx = 0;
    int16_t wy = 0;
    bool painted = false;
    double wallMs = 0;
    const int fd = xcb_get_file_descriptor(c);
    while (!painted && msSince(t0) < timeoutMs) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & ~0x80) == XCB_MAP_NOTIFY && window == XCB_NONE) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
                std::unique_ptr<xcb_get_geometry_reply_t, FreeDeleter> g(
                    xcb_get_geometry_reply(c, xcb_get_geometry(c, map->window), nullptr));
                if (g && g->width == width && g->height == height) {
                    window = map->window;
                    wx = g->x;
                    wy = g->y;
                }
            }
            std::free(e);
        }
        if (window != XCB_NONE) {
            // Compare with what lay at that place before.
            const std::vector<uint8_t> now = grab(c, window, 0, 0, uint16_t(width), uint16_t(height));
            std::vector<uint8_t> under;
            const size_t bpp = before.size() / (size_t(screen->width_in_pixels) * screen->height_in_pixels);
            for (int row = 0; row < height; ++row) {
                const int y = wy + row;
                for (int col = 0; col < width; ++col) {
                    const int x = wx + col;
                    const bool inside
                        = x >= 0 && y >= 0 && x < screen->width_in_pixels && y < screen->height_in_pixels;
                    for (size_t b = 0; b < bpp; ++b)
                        under.push_back(
                            inside ? before[(size_t(y) * screen->width_in_pixels + x) * bpp + b] : 0);
                }
            }
            if (differs(now, under)) {
                painted = true;
                wallMs = msSince(t0);
                break;
            }
        }
        pollfd p { fd, POLLIN, 0 };
        poll(&p, 1, window == XCB_NONE ? 5 : 2);
    }

    kill(child, SIGKILL);
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    xcb_disconnect(c);
    if (!painted) {
        std::fprintf(
            stderr, "startup_probe: no painted %dx%d window within %d ms\n", width, height, timeoutMs);
        return 1;
    }
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    std::printf("wall_ms=%.1f cpu_ms=%.1f maxrss_kib=%ld\n", wallMs, cpuMs, usage.ru_maxrss);
    return 0;
}
