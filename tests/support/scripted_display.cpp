/*
 * Plays the display server on a local socket and keeps a model of what each connection has drawn.
 * serve() accepts connections, cuts the received bytes into frames and lets draw() apply them to
 * that connection's screen, or to the icons, which all connections share. Input goes the other way
 * through send(), which frames it for the newest connection.
 */
#include "tests/support/scripted_display.h"

#include "common/files.h"
#include "common/format.h"
#include "tests/support/stream_reading.h"

#include <gtest/gtest.h>

namespace pvx::test {
namespace {

constexpr std::string_view server_path = "/tmp/uisvr.0";
// A type letter and four decimal digits for the payload's length, as in "T0005Hello".
constexpr std::size_t header_size = 5;

} // namespace

void scripted_display::start()
{
    // A socket file left by an earlier start would make the bind fail.
    remove_file(server_path);
    listener_ = open_socket(AF_UNIX, SOCK_STREAM);
    ASSERT_TRUE(bind_socket(listener_.get(), socket_address::for_path(server_path).value()));
    ASSERT_EQ(::listen(listener_.get(), SOMAXCONN), 0);
}

void scripted_display::stop()
{
    // frames_ is kept, so take_frames still returns what was drawn before the stop.
    listener_.reset();
    connections_.clear();
    icons_.clear();
}

void scripted_display::serve()
{
    while (unique_fd socket = accept_socket(listener_.get()))
        connections_.push_back({std::move(socket), {}, {}});
    if (stalled)
        return;
    for (connection& each : connections_)
        read_frames(each);
    std::erase_if(connections_, [](const connection& each) { return !each.socket; });
}

void scripted_display::read_frames(connection& from)
{
    // A closed peer loses its socket here, but the frames it sent before closing are still drawn
    // below.
    if (!read_waiting(from.socket.get(), from.received))
        from.socket.reset();

    while (from.received.size() >= header_size) {
        const std::string digits = from.received.substr(1, header_size - 1);
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << from.received;
        const std::size_t length = to_int(digits);
        // An incomplete frame stays in the buffer until a later serve() brings the rest.
        if (from.received.size() < header_size + length)
            return;
        draw(from.shown, from.received[0], from.received.substr(header_size, length));
        from.received.erase(0, header_size + length);
    }
}

void scripted_display::draw(screen& shown, char type, const std::string& payload)
{
    frames_.push_back(format("%c %s", type, payload));
    shown.frames.push_back(frames_.back());

    // Such a frame starts a new screen and clears charset and preset length, so 'S' and 'L' count
    // only when they follow it. The list of frames is carried over.
    if (contains("TMRBIP", {&type, 1}))
        shown = {type, payload, {}, 0, std::move(shown.frames)};
    else if (type == 'S')
        shown.charset = payload;
    else if (type == 'L')
        shown.preset_length = to_int(payload);
    else if (type == 'N')
        icons_.insert(payload);
    else if (type == 'F')
        icons_.erase(payload);
}

const scripted_display::screen& scripted_display::top(std::size_t depth) const
{
    static const screen none;
    // Depth 0 is the connection accepted last. The reference points into connections_, so do not
    // keep it across a serve(), which may add or remove entries.
    return depth < connections_.size() ? connections_.rbegin()[depth].shown : none;
}

void scripted_display::keys(std::string_view codes)
{
    for (char code : codes)
        key(code);
}

void scripted_display::send(char type, std::string_view payload)
{
    send_raw(format("%c%04d", type, payload.size()).append(payload));
}

void scripted_display::send_raw(std::string_view stream)
{
    // Accepts a program that has connected just now, so that back() is really the top screen.
    serve();
    ASSERT_FALSE(connections_.empty()) << "nobody is connected to the display";
    ASSERT_EQ(send_to(connections_.back().socket.get(), as_bytes(stream)), std::ssize(stream));
}

} // namespace pvx::test
