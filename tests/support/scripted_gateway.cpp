/*
 * Plays a media gateway that answers the client's requests and records them for the test. serve()
 * accepts connections and splits their input into frames, each a 16-bit little-endian length and a
 * payload that begins with the request type. answer() updates the connection's session and its
 * channels and returns the reply's body, or nothing for a refusal. Sessions outlive their
 * connections, so a test can still inspect them after a close or a crash.
 */
#include "tests/support/scripted_gateway.h"

#include "tests/support/stream_reading.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/un.h>
#include <unistd.h>

namespace pvx::test {
namespace {

using codec_record = scripted_gateway::codec_record;
using channel_record = scripted_gateway::channel_record;

constexpr std::size_t name_width = 32;
constexpr std::size_t address_size = 6;
constexpr int dtmf_event = 6;
constexpr std::uint8_t refusal = 0xFF;

ipv4_endpoint read_address(byte_reader& in)
{
    return {{in.be32()}, in.be16()};
}

codec_record read_codec(byte_reader& in)
{
    // Braces evaluate from left to right, so the fields are read in wire order; function arguments
    // would not promise that.
    codec_record codec{std::string(in.padded_text(name_width)), in.u8(), in.le32()};
    in.skip(1);
    codec.clock_rate = in.le32();
    for (int* field :
         {&codec.frame_size, &codec.frame_samples, &codec.frames_per_packet, &codec.frame_duration})
        *field = in.le16();
    in.skip(1);
    return codec;
}

/// The request's record, completed with the channel's own RTP address.
bytes with_local_address(byte_view record, const channel_record& channel)
{
    // Nine bytes are kept, the next six give way to the local address and port, and the rest
    // follows, so the length does not change.
    byte_reader in(record);
    byte_writer out;
    out.append(in.take(9)).be32(channel.local.address.value).be16(channel.local.port);
    in.skip(address_size);
    return out.append(in.rest()).take();
}

/// Takes over what the record names and leaves the rest as it is.
bytes set_channel(channel_record& channel, byte_reader& in)
{
    // The channel number has been read already, so this record begins after it. Two addresses are
    // skipped before the remote ones.
    const byte_view record = in.rest();
    in.skip(9 + 2 * address_size);
    for (ipv4_endpoint* address : {&channel.remote, &channel.remote_rtcp}) {
        // An empty endpoint means that the record names no new address, so the earlier one stays.
        if (const ipv4_endpoint given = read_address(in); given != ipv4_endpoint{})
            *address = given;
    }
    if (!in.rest().empty()) {
        const codec_record codec = read_codec(in);
        // A telephone-event codec gives only its payload type and must not displace the voice or
        // fax codec.
        if (codec.name == "rfc2833")
            channel.telephone_event_type = codec.payload_type;
        else
            channel.codec = codec;
    }
    return with_local_address(record, channel);
}

} // namespace

std::string scripted_gateway::session_record::digits() const
{
    std::string text;
    for (const event_record& sent : events) {
        // The character is the second data byte; at() throws if the event is shorter.
        if (sent.type == dtmf_event)
            text += static_cast<char>(sent.data.at(1));
    }
    return text;
}

scripted_gateway::scripted_gateway(std::string_view path)
    : scripted_gateway(socket_address::for_path(path).value())
{
}

scripted_gateway::scripted_gateway(const socket_address& address) : address_(address)
{
    come_back();
    // With port 0 the system chooses the port. Keeping the real address lets the client find it
    // and come_back() return to it.
    address_ = local_address(listener_.get()).value();
}

void scripted_gateway::come_back()
{
    // A bind fails while the old socket file exists. For TCP, SO_REUSEADDR below lets the same
    // port be taken again soon after a close.
    if (address_.family() == AF_UNIX)
        ::unlink(reinterpret_cast<const sockaddr_un*>(address_.get())->sun_path);
    listener_ = open_socket(address_.family(), SOCK_STREAM);
    set_socket_option(listener_.get(), SOL_SOCKET, SO_REUSEADDR, 1);
    if (!bind_socket(listener_.get(), address_) || ::listen(listener_.get(), SOMAXCONN) != 0)
        throw std::runtime_error("the scripted gateway cannot listen");
}

void scripted_gateway::vanish()
{
    listener_.reset();
    connections_.clear();
    // The records stay for the test, but none counts as open any more.
    for (session_record& session : sessions_)
        session.open = false;
}

void scripted_gateway::serve()
{
    if (!listener_ || stalled)
        return;
    while (unique_fd client = accept_socket(listener_.get()))
        connections_.push_back({std::move(client)});
    connections_.remove_if([this](connection& client) { return !serve(client); });
}

bool scripted_gateway::serve(connection& client)
{
    // Even when the peer has closed, the complete frames that it sent are still handled before the
    // connection is dropped.
    const bool alive = read_waiting(client.fd.get(), client.input);
    for (;;) {
        byte_reader frame(as_bytes(client.input));
        // The payload is copied because the erase below changes the buffer that the frame points
        // into. A partial frame leaves the buffer alone and waits for more.
        const bytes payload = to_bytes(frame.take(frame.le16()));
        if (!frame.ok())
            break;
        // With 8 bytes waiting and a payload of 3, rest() has 3 bytes, so 8 - 3 = 5 are erased:
        // the length field and the payload.
        client.input.erase(0, client.input.size() - frame.rest().size());
        requests.push_back(payload);

        byte_reader in(payload);
        const auto type = static_cast<request>(in.u8());
        byte_writer reply;
        // A prepared reply is used once and bypasses answer(), so that request changes no session
        // or channel.
        if (next_reply)
            reply.append(*std::exchange(next_reply, std::nullopt));
        else if (const auto body = answer(client, type, in))
            reply.u8(static_cast<std::uint8_t>(type + 1)).append(*body);
        else
            reply.u8(refusal).text("refused by the test's gateway").u8(0);
        const auto size = static_cast<std::uint16_t>(reply.size());
        send_to(client.fd.get(), byte_writer().le16(size).append(reply.view()).view());
        EXPECT_TRUE(in.ok()) << "short gateway request " << to_hex(payload);
    }
    if (!alive && client.session)
        client.session->open = false;
    return alive;
}

std::optional<bytes> scripted_gateway::answer(connection& client, request type, byte_reader& in)
{
    // This comes before the refusal check, so a refused request also makes a session. sessions_ is
    // a list, which keeps the pointer valid as more are added.
    if (type != info && !client.session)
        client.session = &sessions_.emplace_back();
    if (refused.contains(type))
        return std::nullopt;
    if (type == info)
        return describe();

    session_record& session = *client.session;
    if (type == open)
        return open_channel(session, in);
    if (type == event) {
        session.events.push_back({in.u8(), in.le32(), to_bytes(in.take(in.le16()))});
        return bytes();
    }
    if (type == attribute) {
        const std::string name(as_text(in.take(in.u8())));
        session.attributes.push_back(name + "=" + std::string(as_text(in.take(in.u8()))));
        return bytes();
    }

    const auto found = session.channels.find(in.le32());
    // A closed channel is refused like an unknown one; only a new open request revives its number.
    if (found == session.channels.end() || found->second.closed)
        return std::nullopt;
    auto& [id, channel] = *found;
    if (type == set)
        return byte_writer().le32(id).append(set_channel(channel, in)).take();
    if (type != enable && type != close)
        return std::nullopt;
    channel.closed = type == close;
    // A close carries no mode byte, so nothing is read for it; it is recorded as a switch to off.
    channel.mode = type == close ? off : static_cast<channel_mode>(in.u8());
    channel.modes.push_back(channel.mode);
    return bytes();
}

bytes scripted_gateway::describe() const
{
    // The size of what read_codec reads after the name: 1 + 4 + 1 + 4 + 4 * 2 + 1 = 19.
    constexpr std::size_t codec_numbers = 19;
    byte_writer out;
    out.padded_text("scripted", name_width).fill(2).u8(1);
    out.u8(1).padded_text("audio", name_width).u8(static_cast<std::uint8_t>(codecs.size()));
    for (const std::string& name : codecs)
        out.padded_text(name, name_width).fill(codec_numbers);
    return out.take();
}

bytes scripted_gateway::open_channel(session_record& session, byte_reader& in)
{
    const byte_view record = in.rest();
    // Opening a number again replaces its old record. The first channel gets port 20000 unless the
    // test changes next_rtp, the second 20002.
    channel_record& channel = session.channels[in.le32()] = {next_rtp};
    next_rtp.port += 2;
    // The channel number is read already, so five more bytes make up the nine before the
    // addresses; three addresses then lead to the fourth.
    in.skip(5 + 3 * address_size);
    channel.hint = read_address(in);
    return with_local_address(record, channel);
}

const std::list<scripted_gateway::session_record>& scripted_gateway::sessions()
{
    serve();
    return sessions_;
}

std::vector<const scripted_gateway::session_record*> scripted_gateway::open_sessions()
{
    std::vector<const session_record*> result;
    for (const session_record& session : sessions()) {
        if (session.open)
            result.push_back(&session);
    }
    return result;
}

const scripted_gateway::session_record& scripted_gateway::last_session()
{
    // sessions() serves first, so a session begun by a waiting request is counted.
    if (sessions().empty())
        throw std::runtime_error("the gateway has had no session");
    return sessions_.back();
}

std::size_t scripted_gateway::connection_count()
{
    serve();
    return connections_.size();
}

} // namespace pvx::test
