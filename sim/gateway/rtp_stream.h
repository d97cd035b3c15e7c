// One party's voice in both directions: RTP (RFC 3550) with G.711 and key events (RFC 2833).
#pragma once

#include "common/random.h"
#include "common/socket.h"
#include "sim/gateway/sound.h"

#include <deque>

namespace pvx::sim {

/// What came from the far end, played a frame at a time. Voice starts once the queue holds a margin
/// for the jitter of the network and of the machine. Each time that a packet comes later than
/// that, what follows waits one frame longer: the queue finds the depth that it needs by itself.
/// The frame that is missing meanwhile is the last one again, as a board's receiver conceals a
/// loss, for a gap of silence would split a key's tone in two. A far end that stops sending falls
/// silent after that one frame.
class voice_queue {
public:
    void add(law kind, byte_view codes);
    frame next();

private:
    std::deque<std::int16_t> unheard_;
    bool filling_ = true;
    frame last_{};
    bool concealed_ = false;
};

class rtp_stream {
public:
    /// Takes an even port of the local address from which the given one is reached.
    bool open(const ipv4_endpoint& facing);

    const ipv4_endpoint& local() const { return local_; }

    ipv4_endpoint remote; // nothing is sent while its address is 0
    std::optional<law> codec;
    milliseconds packet_time = 20ms;
    std::uint8_t event_type = 101;

    /// The next frame from the far end. Digits that came as events are appended to the text.
    frame receive(std::string& digits);

    void send(const frame& sound);

    /// A frame's time passes without anything being sent.
    void pause();

    /// False for a key that has no event.
    bool queue_digit(char digit);

private:
    void take_packet(byte_view packet, std::string& digits);
    void send_event_step();
    void send_packet(std::uint8_t type, std::uint32_t timestamp, byte_view payload);

    unique_fd socket_;
    ipv4_endpoint local_;

    std::uint32_t source_id_ = random_u32();
    std::uint32_t timestamp_ = random_u32(); // of the first sample that is not yet sent
    std::uint16_t sequence_ = static_cast<std::uint16_t>(random_u32());
    bool marker_ = true;
    bytes unsent_;
    std::deque<std::uint8_t> events_;
    int event_step_ = 0;
    std::uint32_t event_start_ = 0;

    voice_queue unheard_;
    std::optional<std::uint32_t> last_event_heard_;
};

} // namespace pvx::sim
