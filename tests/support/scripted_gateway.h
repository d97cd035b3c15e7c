// A media gateway for tests, written from the wire format and sharing no code with the client. It
// never waits: call serve() from stepped_clock::neighbours, or from any loop.
#pragma once

#include "common/socket.h"

#include <list>
#include <map>
#include <set>

namespace pvx::test {

class scripted_gateway {
public:
    enum request : std::uint8_t {
        info = 1,
        open = 3,
        set = 5,
        enable = 7,
        close = 9,
        event = 13,
        attribute = 15
    };
    enum channel_mode : std::uint8_t { off, on, conference };

    struct codec_record {
        std::string name;
        int payload_type = 0;
        std::uint32_t bit_rate = 0;
        std::uint32_t clock_rate = 0;
        int frame_size = 0;
        int frame_samples = 0;
        int frames_per_packet = 0;
        int frame_duration = 0;
    };

    struct channel_record {
        ipv4_endpoint local; // given out at opening
        ipv4_endpoint hint;  // the fourth address of the opening request
        ipv4_endpoint remote;
        ipv4_endpoint remote_rtcp;
        codec_record codec;            // voice or fax
        int telephone_event_type = -1; // from an "rfc2833" codec
        channel_mode mode = off;
        std::vector<channel_mode> modes; // every switch, in order
        bool closed = false;
    };

    struct event_record {
        int type;
        std::uint32_t channel;
        bytes data;
    };

    struct session_record {
        bool open = true;
        std::map<std::uint32_t, channel_record> channels;
        std::vector<event_record> events;
        std::vector<std::string> attributes; // "name=value", in order

        /// The one channel that call control uses; throws when it was never opened.
        const channel_record& channel() const { return channels.at(1); }

        /// The characters of the DTMF events.
        std::string digits() const;
    };

    /// Listens at a path of the board, beneath PVX_ROOT.
    explicit scripted_gateway(std::string_view path = "/tmp/mg0");

    /// Listens at this very address.
    explicit scripted_gateway(const socket_address& address);

    /// Accepts, reads and answers whatever has arrived.
    void serve();

    /// Drops every connection and accepts none, as a gateway that has crashed.
    void vanish();
    void come_back();

    const socket_address& address() const { return address_; }

    // The readers serve first, so a connection that was just closed counts as closed.

    /// Every session so far, the oldest first. A connection becomes one with its first request
    /// other than `info`.
    const std::list<session_record>& sessions();
    std::vector<const session_record*> open_sessions();

    /// The newest session; throws when there is none.
    const session_record& last_session();

    /// Watch and control connections count too.
    std::size_t connection_count();

    std::vector<std::string> codecs{"ulaw", "alaw", "g729a", "g7231", "gsm"};
    ipv4_endpoint next_rtp{ipv4_loopback, 20000}; // each channel takes two ports

    std::set<request> refused;
    bool stalled = false; // requests pile up unread until this is cleared

    /// Sent as the next reply's payload in place of the right one.
    std::optional<bytes> next_reply;

    /// Every payload received, in order.
    std::vector<bytes> requests;

private:
    struct connection {
        unique_fd fd;
        std::string input;
        session_record* session = nullptr;
    };

    bool serve(connection& client);
    std::optional<bytes> answer(connection& client, request type, byte_reader& in);
    bytes describe() const;
    bytes open_channel(session_record& session, byte_reader& in);

    socket_address address_;
    unique_fd listener_;
    std::list<connection> connections_;
    std::list<session_record> sessions_;
};

} // namespace pvx::test
