/*
 * Carries one party's voice over UDP, paced by calls that each stand for one 20 ms frame. Inward,
 * receive() empties the socket through take_packet(), which sorts voice into a queue and key
 * events into text, and then takes one frame from the queue. Outward, send() gathers compressed
 * samples into packets, unless a key event takes that frame's turn. The sample clock moves on in
 * pauses too, so timestamps keep pace with real time. open() has to succeed before either
 * direction works.
 */
#include "sim/gateway/rtp_stream.h"

#include <algorithm>
#include <map>

namespace pvx::sim {
namespace {

constexpr std::uint8_t version_mask = 0xC0;
constexpr std::uint8_t version_2 = 0x80;
constexpr std::uint8_t has_padding = 0x20;
constexpr std::uint8_t has_extension = 0x10;
constexpr std::uint8_t source_count_mask = 0x0F;
constexpr std::uint8_t marker_bit = 0x80;

constexpr std::string_view event_keys = "0123456789*#ABCD";
constexpr std::uint8_t event_end_bit = 0x80;
constexpr std::uint8_t event_volume = 10;
constexpr int event_frames = 5;
constexpr int event_end_packets = 3;

// Below the range from which the kernel hands out ports.
constexpr int first_port = 16384;
constexpr int port_pairs = 8192;

constexpr std::size_t max_unheard = 15 * frame_samples;
constexpr std::size_t start_depth = 2 * frame_samples;

/// The local address from which the given one is reached. A call opens a stream on the way to its
/// ringing, so what the probe found is kept for a while: routes change far more seldom than that.
std::optional<ipv4_endpoint> address_facing(const ipv4_endpoint& facing)
{
    struct probed {
        ipv4_endpoint local;
        instant until;
    };
    constexpr auto remembered = 10s;
    constexpr std::size_t most_remembered = 64;   // peers at once, whatever their offers say
    static std::map<std::uint32_t, probed> known; // by address
    if (const auto found = known.find(facing.address.value);
        found != known.end() && monotonic_now() < found->second.until)
        return found->second.local;

    // Connecting a datagram socket sends nothing; it makes the kernel choose a route, and the
    // socket's local address then tells the interface.
    const unique_fd probe = open_socket(AF_INET, SOCK_DGRAM);
    if (!connect_socket(probe.get(), facing))
        return std::nullopt;
    const ipv4_endpoint local =
        local_address(probe.get()).value_or(socket_address()).ipv4().value_or(facing);
    if (known.size() == most_remembered)
        known.clear();
    known.insert_or_assign(facing.address.value, probed{local, monotonic_now() + remembered});
    return local;
}

} // namespace

void voice_queue::add(law kind, byte_view codes)
{
    for (const std::uint8_t code : codes)
        unheard_.push_back(expand(kind, code));
    // A burst beyond 2400 samples loses its oldest part, so the delay stays within 300 ms and the
    // newest voice survives.
    if (unheard_.size() > max_unheard)
        unheard_.erase(unheard_.begin(), unheard_.end() - max_unheard);
}

frame voice_queue::next()
{
    if (filling_ && unheard_.size() >= start_depth)
        filling_ = false;
    if (!filling_ && unheard_.size() >= frame_samples) {
        std::copy_n(unheard_.begin(), frame_samples, last_.begin());
        unheard_.erase(unheard_.begin(), unheard_.begin() + frame_samples);
        concealed_ = false;
        return last_;
    }
    // The first shortfall repeats the last frame and leaves filling_ unset, so a packet that is
    // one frame late plays at the next call. A second in a row gives silence and waits for 320
    // samples again.
    if (!filling_ && !std::exchange(concealed_, true))
        return last_;
    filling_ = true;
    return {};
}

bool rtp_stream::open(const ipv4_endpoint& facing)
{
    const auto local = address_facing(facing);
    if (!local)
        return false;
    local_ = *local;

    socket_ = open_socket(AF_INET, SOCK_DGRAM);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Even ports from 16384 to 32766, since session.cpp reports the next odd one for RTCP.
        local_.port = static_cast<std::uint16_t>(first_port + 2 * (random_u32() % port_pairs));
        if (bind_socket(socket_.get(), local_))
            return true;
    }
    return false;
}

frame rtp_stream::receive(std::string& digits)
{
    std::array<std::uint8_t, 2048> buffer;
    while (const auto packet = receive_from(socket_.get(), buffer))
        take_packet(*packet, digits);

    return unheard_.next();
}

void rtp_stream::take_packet(byte_view packet, std::string& digits)
{
    byte_reader in(packet);
    const std::uint8_t flags = in.u8();
    const auto type = static_cast<std::uint8_t>(in.u8() & ~marker_bit);
    in.skip(2); // sequence number
    const std::uint32_t timestamp = in.be32();
    // Four bytes of source identifier, then four for each contributing source: with a count of 2,
    // 12 bytes are skipped.
    in.skip(4 + 4 * (flags & source_count_mask));
    if (flags & has_extension) {
        in.skip(2);
        in.skip(4 * in.be16());
    }
    byte_view payload = in.rest();
    const std::size_t padding = flags & has_padding ? packet.back() : 0;
    // At least one byte of payload must remain, for payload[0] is read below.
    if (!in.ok() || (flags & version_mask) != version_2 || payload.size() <= padding)
        return;
    payload = payload.first(payload.size() - padding);

    if (const auto kind = static_cast<law>(type); kind == law::ulaw || kind == law::alaw) {
        unheard_.add(kind, payload);
    } else if (type == event_type && payload[0] < event_keys.size() &&
               last_event_heard_ != timestamp) {
        last_event_heard_ = timestamp; // the same in all packets of one key press
        digits += event_keys[payload[0]];
    }
}

void rtp_stream::send(const frame& sound)
{
    if (!codec || remote.address == ipv4_any)
        return pause();
    if (!events_.empty())
        return send_event_step();

    for (const std::int16_t sample : sound) {
        unsent_.push_back(compress(*codec, sample));
        // With 30 ms packets the limit is 240: the second frame completes a packet after 80
        // samples and leaves 80, which the third fills up to exactly 240.
        if (std::ssize(unsent_) >= packet_time.count() * samples_per_ms) {
            send_packet(static_cast<std::uint8_t>(*codec), timestamp_, unsent_);
            timestamp_ += static_cast<std::uint32_t>(unsent_.size());
            unsent_.clear();
        }
    }
}

void rtp_stream::pause()
{
    // Samples that were gathered but not sent are dropped, yet their time counts.
    timestamp_ += static_cast<std::uint32_t>(unsent_.size() + frame_samples);
    unsent_.clear();
    marker_ = true;
}

bool rtp_stream::queue_digit(char digit)
{
    const auto event = event_keys.find(digit);
    if (event != std::string_view::npos)
        events_.push_back(static_cast<std::uint8_t>(event));
    return event != std::string_view::npos;
}

// An event takes the voice's place: its packets tell a growing duration, and the last is repeated.
void rtp_stream::send_event_step()
{
    // All packets of one key press carry this timestamp, so it has to be taken before pause()
    // moves the clock.
    if (event_step_ == 0)
        event_start_ = timestamp_;
    pause();
    // pause() has just set the marker; only the first packet of a press may keep it.
    marker_ = event_step_++ == 0;

    byte_writer event;
    event.u8(events_.front());
    // event_step_ runs from 1 to 7 here: the durations are 160, 320, 480, 640 and 800, and packets
    // 5, 6 and 7 all carry 800 and the end bit.
    event.u8(event_step_ >= event_frames ? event_end_bit | event_volume : event_volume);
    event.be16(static_cast<std::uint16_t>(std::min(event_step_, event_frames) * frame_samples));
    send_packet(event_type, event_start_, event.view());

    // Seven frames pass for a tone of five, so the next press starts 1120 samples later, with a
    // timestamp that tells it from this one.
    if (event_step_ == event_frames + event_end_packets - 1) {
        events_.pop_front();
        event_step_ = 0;
    }
}

void rtp_stream::send_packet(std::uint8_t type, std::uint32_t timestamp, byte_view payload)
{
    byte_writer out;
    out.u8(version_2).u8(std::exchange(marker_, false) ? type | marker_bit : type);
    out.be16(sequence_++).be32(timestamp).be32(source_id_).append(payload);
    send_to(socket_.get(), out.view(), remote);
}

} // namespace pvx::sim
