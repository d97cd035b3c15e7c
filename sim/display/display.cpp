/*
 * Serves the phone's screen and keypad to programs that connect to a local socket. Bytes from a
 * connection are gathered into frames, and each frame changes either that connection's own screen
 * or the icons, contrast and daytime type that all connections share. Commands reach obey from the
 * control server in the same loop; keys go through the newest connection's screen, which decides
 * what its client is told.
 */
#include "sim/display/display.h"

#include "common/format.h"
#include "sim/base/root.h"
#include "sim/display/screen.h"

#include <set>

namespace pvx::sim {
namespace {

constexpr std::size_t frame_head = 5; // the type, and the length in four digits

/// The codes of the keys that a word of the "press" command stands for; none for a wrong word.
std::string key_codes(std::string_view word)
{
    static const std::map<std::string_view, char> named{
        {"enter", key::enter}, {"cancel", key::cancel}, {"up", key::up},  {"down", key::down},
        {"left", key::left},   {"right", 'r'},          {"esc", 'B'},     {"menu", 'M'},
        {"phonebook", 'P'},    {"speaker", 'R'},        {"headset", 'H'}, {"mute", 'E'},
        {"hold", 'h'},         {"transfer", 't'},       {"conf", 'c'},    {"flash", 'f'},
        {"redial", 'i'},       {"forward", 'F'},        {"message", 's'}, {"voicemail", 'v'},
    };
    if (const auto found = named.find(word); found != named.end())
        return {found->second};
    // A run such as "12#" gives three codes; one wrong character, as in "12a", voids the whole
    // word.
    const bool dial_keys = word.find_first_not_of("0123456789*#") == std::string_view::npos;
    return std::string(dial_keys ? word : "");
}

class display_server {
public:
    explicit display_server(event_loop& loop) : loop_(loop)
    {
        loop.accept_from(listener_, [this](unique_fd socket) {
            // A list keeps this iterator valid while other clients come and go; the watcher below
            // holds on to it.
            const auto added = clients_.insert(clients_.end(), {std::move(socket)});
            loop_.watch(added->socket.get(), [this, added] { serve(added); });
        });
    }

    report obey(std::string_view verb, std::string_view argument)
    {
        report now;
        if (verb == "press")
            press(argument, now);
        else if (verb == "type" && !clients_.empty())
            clients_.back().shown.type(trim(argument, "\""));

        // The report shows the state right after the command; what the client draws in response
        // arrives in a later turn of the loop.
        now.add("connections", std::ssize(clients_));
        if (!clients_.empty())
            clients_.back().shown.describe(now);
        for (const std::string& icon : icons_)
            now.add("icon", icon == "6" ? "message" : icon);
        return now.add("contrast", contrast_).add("daytime_type", daytime_type_);
    }

private:
    struct client {
        unique_fd socket;
        std::string unread;
        screen shown;
    };

    void press(std::string_view keys, report& result)
    {
        for (const std::string_view word : words(keys)) {
            const std::string codes = key_codes(word);
            if (codes.empty())
                result.add("error", format("no key is called %s", word));
            // Without a connection the words are still checked, but good keys go nowhere.
            for (const char code : clients_.empty() ? "" : codes) {
                client& newest = clients_.back();
                // Key 1 on a plain text screen goes out as "K00011": the type, four digits of
                // length, the payload.
                const auto [type, payload] = newest.shown.press(code);
                send_to(newest.socket.get(),
                        as_bytes(type + format("%04d%s", payload.size(), payload)));
            }
        }
    }

    void serve(std::list<client>::iterator from)
    {
        std::array<std::uint8_t, 4096> buffer;
        const auto received = receive_from(from->socket.get(), buffer);
        if (received && !received->empty()) {
            from->unread += as_text(*received);
            draw_frames(*from);
        } else if (received || errno != EAGAIN) {
            // An empty read means that the client has hung up. The loop lets go of the socket
            // first, because its watcher refers to the entry erased next.
            loop_.close(from->socket);
            clients_.erase(from);
        }
    }

    void draw_frames(client& from)
    {
        while (from.unread.size() >= frame_head) {
            // "T0005Hello" is a frame of type T with 5 bytes. A negative length becomes 0 before
            // it can turn into a huge unsigned one.
            const std::size_t length = std::max(to_int(from.unread.substr(1, frame_head - 1)), 0);
            // The rest of the frame is yet to come; what is here waits in unread for the next
            // read.
            if (from.unread.size() < frame_head + length)
                return;
            const display_frame frame{from.unread.front(), from.unread.substr(frame_head, length)};
            from.unread.erase(0, frame_head + length);

            // These four kinds outlive the connection that sent them. Lighting an icon twice still
            // takes one frame to put it out.
            if (frame.type == 'N')
                icons_.insert(frame.payload);
            else if (frame.type == 'F')
                icons_.erase(frame.payload);
            else if (frame.type == 'l')
                contrast_ = frame.payload;
            else if (frame.type == 'r')
                daytime_type_ = frame.payload;
            else
                from.shown.draw(frame);
        }
    }

    event_loop& loop_;
    unique_fd listener_ = listen_at("/tmp/uisvr.0", SOCK_STREAM);
    std::list<client> clients_;
    std::set<std::string> icons_;
    std::string contrast_;
    std::string daytime_type_;
};

} // namespace

int run_display()
{
    event_loop loop;
    display_server server(loop);
    // Made last and so destroyed first, since it calls into the server.
    const control_server control(loop, "display", std::bind_front(&display_server::obey, &server));
    loop.run();
    return 0;
}

} // namespace pvx::sim
