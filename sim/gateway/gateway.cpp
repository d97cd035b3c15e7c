/*
 * Carries the phone's voice between its sound files and RTP streams. Clients on local sockets send
 * requests, which their session answers and which concern the channels that the session holds.
 * Apart from that, a timer moves one frame of sound per tick: what the parties say is mixed for
 * the earpiece, and the microphone's sound goes out to them. Requests, control commands and the
 * timer share one event loop, so none of them interrupts another.
 */
#include "sim/gateway/gateway.h"

#include "common/format.h"
#include "sim/base/control.h"
#include "sim/base/root.h"
#include "sim/gateway/session.h"

#include <algorithm>

namespace pvx::sim {
namespace {

constexpr std::size_t remembered_digits = 256;

class gateway {
public:
    gateway(event_loop& loop, const std::vector<std::string>& paths) : loop_(loop)
    {
        for (const std::string& path : paths)
            loop.accept_from(listeners_.emplace_back(listen_at(path, SOCK_STREAM)),
                             [this](unique_fd socket) { admit(std::move(socket)); });
        loop.every(frame_time, [this] { carry_frame(); });
    }

    report obey(std::string_view verb, std::string_view argument)
    {
        if (verb == "mute")
            muted_ = argument == "1";
        else if (verb == "dtmf")
            tones_.queue(argument);
        return state();
    }

private:
    struct client {
        unique_fd socket;
        session protocol;
    };

    void admit(unique_fd socket)
    {
        const auto added = clients_.insert(clients_.end(), {std::move(socket)});
        loop_.watch(added->socket.get(), [this, added] { serve(added); });
        serve(added); // a client's first request tends to come with its connection
    }

    void serve(std::list<client>::iterator from)
    {
        std::array<std::uint8_t, 1024> buffer;
        const int fd = from->socket.get();
        const auto received = receive_from(fd, buffer);
        // Nothing has come yet, as may happen on the early call from admit; the client stays.
        if (!received && errno == EAGAIN)
            return;
        if (!received || received->empty() ||
            !send_all(fd, from->protocol.serve(*received), monotonic_now())) {
            // A client that cannot be answered is treated like one that has hung up. Erasing it
            // ends its session, and the channels go with it.
            loop_.close(from->socket);
            clients_.erase(from);
        }
    }

    // The pointers hold only until a client or channel goes, so they are gathered afresh for each
    // frame and each report.
    std::vector<channel*> channels()
    {
        std::vector<channel*> all;
        for (client& each : clients_)
            for (auto& [id, ch] : each.protocol.channels)
                all.push_back(&ch);
        return all;
    }

    void carry_frame()
    {
        const std::vector<channel*> all = channels();
        // Goes first, because it fills in what each channel has heard, which send_to_party mixes
        // for a conference.
        play_to_user(all);

        frame spoken = microphone_.read();
        // The microphone is read all the same, so that muted sound is used up. Tones are added
        // afterwards and so still go out while muted.
        if (muted_)
            spoken = {};
        tones_.play_over(spoken);
        for (channel* ch : all)
            send_to_party(*ch, spoken, all);
    }

    void play_to_user(const std::vector<channel*>& all)
    {
        frame heard{};
        for (channel* ch : all) {
            std::string digits;
            // Read even when the channel is off, so that old sound is not left waiting.
            ch->heard = ch->stream.receive(digits);
            if (ch->mode != channel_mode::off) {
                mix_into(heard, ch->heard);
                remember(event_digits_, digits);
            }
        }
        // Digits heard as sound are kept apart from those received as events. With no channel on,
        // silence is written to the earpiece.
        remember(tone_digits_, tones_.listen(heard));
        earpiece_.write(heard);
    }

    // The sound comes by value, so what is mixed in for one party does not reach the next.
    static void send_to_party(channel& ch, frame sound, const std::vector<channel*>& all)
    {
        if (ch.mode == channel_mode::off)
            return ch.stream.pause();
        // With three channels in conference, the first gets the microphone plus the second and
        // third, but not its own voice back.
        for (const channel* other : all)
            if (other != &ch && ch.mode == channel_mode::conference && other->mode == ch.mode)
                mix_into(sound, other->heard);
        ch.stream.send(sound);
    }

    static void remember(std::string& record, std::string_view digits)
    {
        record += digits;
        // At 260 characters the oldest 4 go; up to 256 none do.
        record.erase(0, record.size() - std::min(record.size(), remembered_digits));
    }

    report state()
    {
        // In the order of channel_mode, whose value is the index.
        constexpr std::array mode_names{"off", "on", "conference"};
        report now;
        now.add("connections", std::ssize(clients_));
        now.add("sessions", std::ranges::count_if(clients_, &session::in_use, &client::protocol));
        for (const channel* ch : channels()) {
            const rtp_stream& stream = ch->stream;
            // face.cpp reads the mode and the codec by their position, so the order matters.
            now.add("channel", format("%s %s %s %s", mode_names.at(static_cast<int>(ch->mode)),
                                      stream.codec ? codec_name(*stream.codec) : "none",
                                      to_string(stream.local()), to_string(stream.remote)));
        }
        now.add("muted", muted_).add("event_digits", event_digits_);
        return now.add("tone_digits", tone_digits_);
    }

    event_loop& loop_;
    std::vector<unique_fd> listeners_;
    std::list<client> clients_;
    sound_file microphone_{microphone_path, O_RDONLY};
    sound_file earpiece_{earpiece_path, O_WRONLY | O_APPEND};
    dtmf_tones tones_;
    bool muted_ = false;
    std::string event_digits_; // received, the newest last
    std::string tone_digits_;
};

} // namespace

int run_gateway(const std::vector<std::string>& paths)
{
    event_loop loop;
    gateway voice(loop, paths.empty() ? std::vector<std::string>{"/tmp/mg0"} : paths);
    // Destroyed before the gateway that it calls into.
    const control_server control(loop, "gateway", std::bind_front(&gateway::obey, &voice));
    loop.run();
    return 0;
}

} // namespace pvx::sim
