#include "gateway/mgcli.h"

#include "gateway/connection.h"
#include "kernel/log.h"

#include <algorithm>

namespace pvx::dolcan {
namespace {

constexpr std::size_t max_attr_length = 255;

void log_gateway_info(const media_gateway_info& info)
{
    log_info("\ttype: %s", info.name);
    log_info("\tndev: %d", info.devices.size());
    for (const device_info& device : info.devices) {
        log_info("\t\t#1: %s", device.name);
        for (int index = 0; const media_fmt& codec : device.codecs)
            log_info("\t\t\t%d.%s", index++, codec.name);
    }
}

bool mgcli_init(mgcli& client, std::string_view address)
{
    log_info("mg_addr: %s", address);
    client.address = address;
    client.control = mgcli_connect(address);
    if (!client.control)
        return false;
    log_info("mg_addr: %s  socket=%d ", address, client.control.get());

    const auto reply = mgcli_request(client.control, mg_request::get_info);
    if (!reply)
        return false;
    byte_reader in(*reply);
    auto info = decode_media_gateway_info(in);
    if (!info)
        return false;
    client.info = std::move(*info);
    log_gateway_info(client.info);
    return true;
}

mg_session mgcli_create_session(mgcli& client)
{
    const auto slot = std::ranges::find(client.sessions, nullptr);
    unique_fd connection;
    if (slot != client.sessions.end())
        connection = mgcli_connect(client.address);
    if (!connection) {
        log_alert("FUNCTION FAILED");
        return {};
    }
    const auto id = static_cast<int>(slot - client.sessions.begin());
    *slot = std::make_shared<mgcli_session>(mgcli_session{client, id, std::move(connection)});
    log_alert("ses_id=%d", id);
    return mg_session(*slot);
}

void mgcli_close_session(mgcli_session& session)
{
    log_alert("ses_id=%d", session.id);
    if (!session.channels.empty())
        log_alert("mgcli close session");
    session.client.sessions.at(session.id).reset();
}

mgcli_session* mgcli_get_session(const mg_session& handle)
{
    if (!handle)
        log_alert("FUNCTION FAILED");
    return handle.get();
}

channel_info* find_channel(mgcli_session* session, std::uint32_t id)
{
    if (!session)
        return nullptr;
    const auto channel = std::ranges::find(session->channels, id, &channel_info::id);
    return channel == session->channels.end() ? nullptr : &*channel;
}

/// A request whose answer says no more than yes.
bool command(const mg_session& handle, mg_request type, const byte_writer& body)
{
    mgcli_session* session = mgcli_get_session(handle);
    return session && mgcli_request(session->connection, type, body.view());
}

/// A request that ends in a channel record, as its answer does after a head of the same length.
std::optional<channel_info> exchange_channel(mgcli_session& session, mg_request type,
                                             byte_writer head, const channel_info& channel)
{
    const std::size_t head_size = head.size();
    if (!encode_channel_info(head, channel))
        return std::nullopt;
    const auto reply = mgcli_request(session.connection, type, head.view());
    if (!reply)
        return std::nullopt;
    byte_reader in(*reply);
    in.skip(head_size);
    return decode_channel_info(in);
}

} // namespace

std::unique_ptr<mgcli> create_mgcli(std::string_view address)
{
    auto client = std::make_unique<mgcli>();
    if (!mgcli_init(*client, address)) {
        log_alert("FUNCTION FAILED");
        return nullptr;
    }
    return client;
}

mg_session& mg_session::operator=(mg_session&& other) noexcept
{
    if (this != &other) {
        mg_close_session(*this);
        session_ = std::move(other.session_);
    }
    return *this;
}

mg_session::~mg_session()
{
    mg_close_session(*this);
}

mg_session mg_create_session(mgcli* client)
{
    return client ? mgcli_create_session(*client) : mg_session();
}

void mg_close_session(mg_session& session)
{
    if (session)
        mgcli_close_session(*session.get());
}

std::optional<std::uint32_t> mg_open_channel(mg_session& session, const channel_info& channel)
{
    mgcli_session* open = session.get();
    if (!open || open->channels.size() == mg_max_channels) {
        log_alert("FUNCTION FAILED");
        return std::nullopt;
    }
    log_info("channel_id: %d", channel.id);
    auto opened = exchange_channel(*open, mg_request::open_channel, {}, channel);
    if (!opened) {
        log_info("CHECKPOINT");
        return std::nullopt;
    }
    open->channels.push_back(std::move(*opened));
    log_info("channels in session(%d): %d", open->id, open->channels.size());
    return open->channels.back().id;
}

bool mg_close_channel(mg_session& session, std::uint32_t channel)
{
    const channel_info* stored = mg_get_channel_info(session, channel);
    if (!stored || !command(session, mg_request::close_channel, byte_writer().le32(channel)))
        return false;
    log_info("channel_id: %d", channel);
    auto& channels = session.get()->channels;
    channels.erase(channels.begin() + (stored - channels.data()));
    return true;
}

const channel_info* mg_get_channel_info(const mg_session& session, std::uint32_t channel)
{
    return find_channel(mgcli_get_session(session), channel);
}

bool mg_set_channel_info(mg_session& session, std::uint32_t channel, const channel_info& wanted)
{
    channel_info* stored = find_channel(session.get(), channel);
    std::optional<channel_info> now;
    if (stored)
        now = exchange_channel(*session.get(), mg_request::set_channel, byte_writer().le32(channel),
                               wanted);
    if (!now) {
        log_alert("FUNCTION FAILED");
        return false;
    }
    *stored = std::move(*now);
    return true;
}

bool mg_set_channel_enable(mg_session& session, std::uint32_t channel, channel_enable enable)
{
    return command(session, mg_request::enable_channel,
                   byte_writer().le32(channel).u8(static_cast<std::uint8_t>(enable)));
}

bool mg_send_event(mg_session& session, const mgcli_event& event)
{
    byte_writer body;
    body.u8(static_cast<std::uint8_t>(event.type)).le32(event.channel);
    body.le16(static_cast<std::uint16_t>(event.data.size())).append(event.data);
    return command(session, mg_request::event, body);
}

bool mg_set_session_attr(mg_session& session, std::string_view name, std::string_view value)
{
    log_alert("name=%s value=%s", name, value);
    if (const mgcli_session* open = session.get())
        log_info("session: %d channels: %d", open->id, open->channels.size());

    byte_writer body;
    for (const std::string_view text : {name, value})
        body.u8(static_cast<std::uint8_t>(text.size())).text(text);
    if (std::max(name.size(), value.size()) <= max_attr_length &&
        command(session, mg_request::session_attr, body))
        return true;
    log_info("CHECKPOINT");
    return false;
}

} // namespace pvx::dolcan
