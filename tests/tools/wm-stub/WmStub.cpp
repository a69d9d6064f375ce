// wm-stub ping WINDOW [--interval-ms N] [--seconds N]
// wm-stub close WINDOW
//
// Does the two things of a window manager that the end-to-end tests need, on the display named by
// $DISPLAY, to the top-level window WINDOW (decimal or 0x hexadecimal, as xdotool prints it):
//
// ping   sends _NET_WM_PING to the window every N ms (default 100) for N seconds (default: until SIGTERM
//        or SIGINT) and measures each round trip. Qt answers a ping on its GUI thread, so the round trip
//        is how long that thread kept the window waiting. One ping is out at a time: a stalled thread shows
//        as one long round trip, not as many. At the end it prints one line:
//          pings=<answered> worst_ms=<longest> median_ms=<median> unanswered_ms=<age of a ping still out>
//        A ping still out at the end counts towards worst_ms with its age.
// close  asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
//
// Exit status 0 on success, 2 on a usage error, 1 when the display or the window can't be used.

#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

int usage()
{
    std::fprintf(stderr,
        "usage: wm-stub ping WINDOW [--interval-ms N] [--seconds N]\n"
        "       wm-stub close WINDOW\n");
    return 2;
}

// False when 'text' is no whole number.
bool number(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return text[0] && !*end;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

// A WM_PROTOCOLS client message as a window manager sends it.
xcb_client_message_event_t protocolMessage(
    xcb_window_t window, xcb_atom_t protocols, xcb_atom_t protocol, uint32_t stamp)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = protocol;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    return message;
}

bool windowExists(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool exists = reply != nullptr;
    std::free(reply);
    return exists;
}

int closeWindow(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_client_message_event_t message = protocolMessage(
        window, atom(connection, "WM_PROTOCOLS"), atom(connection, "WM_DELETE_WINDOW"), XCB_CURRENT_TIME);
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // A round trip: the server has handled the request before this connection goes.
    xcb_get_input_focus_reply_t* focus
        = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool sent = focus != nullptr;
    std::free(focus);
    return sent ? 0 : 1;
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int pingWindow(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root, std::chrono::milliseconds interval,
    std::optional<std::chrono::seconds> duration)
{
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    // The answer comes back to the root window, sent to those that watch the root's structure (Qt 6) or its
    // children's (as EWMH describes it): both are watched. The redirect a window manager would hold
    // is left alone.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const Clock::time_point end = duration ? Clock::now() + *duration : Clock::time_point::max();
    std::vector<double> trips;
    uint32_t stamp = 0;
    bool out = false; // a ping is on its way
    Clock::time_point sent; // when it was sent
    Clock::time_point next = Clock::now();
    pollfd descriptor { xcb_get_file_descriptor(connection), POLLIN, 0 };

    while (!stopRequested && Clock::now() < end) {
        const Clock::time_point now = Clock::now();
        if (!out && now >= next) {
            ++stamp;
            const xcb_client_message_event_t message = protocolMessage(window, protocols, ping, stamp);
            xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
            xcb_flush(connection);
            out = true;
            sent = now;
            next = now + interval;
        }
        const Clock::time_point wake = out ? std::min(end, now + std::chrono::milliseconds(50)) : std::min(end, next);
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now()).count();
        poll(&descriptor, 1, static_cast<int>(std::max<long long>(0, wait)));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (out && answer->type == protocols && answer->data.data32[0] == ping
                    && answer->data.data32[1] == stamp) {
                    trips.push_back(milliseconds(Clock::now() - sent));
                    out = false;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            std::fprintf(stderr, "wm-stub: the display connection failed\n");
            return 1;
        }
    }

    const double unanswered = out ? milliseconds(Clock::now() - sent) : 0.0;
    double median = 0.0;
    if (!trips.empty()) {
        std::vector<double> sorted = trips;
        std::sort(sorted.begin(), sorted.end());
        median = sorted[sorted.size() / 2];
    }
    const double worst = std::max(unanswered, trips.empty() ? 0.0 : *std::max_element(trips.begin(), trips.end()));
    std::printf("pings=%zu worst_ms=%.1f median_ms=%.1f unanswered_ms=%.1f\n", trips.size(), worst, median, unanswered);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    unsigned long window = 0;
    if (!number(argv[2], window) || (command != "ping" && command != "close"))
        return usage();

    std::chrono::milliseconds interval(100);
    std::optional<std::chrono::seconds> duration;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        unsigned long value = 0;
        if (command != "ping" || i + 1 >= argc || !number(argv[i + 1], value))
            return usage();
        if (option == "--interval-ms" && value > 0)
            interval = std::chrono::milliseconds(value);
        else if (option == "--seconds")
            duration = std::chrono::seconds(value);
        else
            return usage();
        ++i;
    }

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "wm-stub: can't open the display\n");
        xcb_disconnect(connection);
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t target = static_cast<xcb_window_t>(window);
    int status = 1;
    if (!screens.rem)
        std::fprintf(stderr, "wm-stub: no such screen\n");
    else if (!windowExists(connection, target))
        std::fprintf(stderr, "wm-stub: no window %lu\n", window);
    else if (command == "close")
        status = closeWindow(connection, target);
    else {
        signal(SIGTERM, requestStop);
        signal(SIGINT, requestStop);
        status = pingWindow(connection, target, screens.data->root, interval, duration);
    }
    xcb_disconnect(connection);
    return status;
}
