// A line's client of the media gateway, and the handle through which a call uses one session of
// it. Every request blocks until its reply is in, for at most mg_reply_timeout.
#pragma once

#include "gateway/mgproto.h"

#include <array>
#include <memory>

namespace pvx::dolcan {

constexpr std::size_t mg_max_sessions = 16;
constexpr std::size_t mg_max_channels = 16;

struct mgcli;

/// A session lasts as long as its connection.
struct mgcli_session {
    mgcli& client;
    int id; // its slot in the client
    unique_fd connection;
    std::vector<channel_info> channels; // as the gateway last answered them
};

/// Destroying the client ends all of its sessions.
struct mgcli {
    mgcli() = default;
    mgcli(const mgcli&) = delete;

    std::string address;
    unique_fd control;
    media_gateway_info info;
    std::array<std::shared_ptr<mgcli_session>, mg_max_sessions> sessions; // the only owners
};

/// Connects and fetches the gateway's description; null when that fails.
std::unique_ptr<mgcli> create_mgcli(std::string_view address);

/// Closes its session when it goes. It names the session itself and not its slot, so once the
/// client is gone it is merely closed, whatever a later client keeps under the same index.
class mg_session {
public:
    mg_session() = default;
    explicit mg_session(const std::shared_ptr<mgcli_session>& session) : session_(session) {}
    mg_session(mg_session&&) noexcept = default;
    mg_session& operator=(mg_session&& other) noexcept;
    ~mg_session();

    explicit operator bool() const { return !session_.expired(); }

    /// Null, and -1, when closed.
    mgcli_session* get() const { return session_.lock().get(); }
    int index() const { return *this ? get()->id : -1; }

private:
    std::weak_ptr<mgcli_session> session_;
};

enum class mg_event_type : std::uint8_t {
    dtmf = 6, // data: the payload type of telephone events, and the digit's character
};

struct mgcli_event {
    mg_event_type type;
    std::uint32_t channel;
    bytes data;
};

/// A closed handle when there is no client, no free slot or no connection.
mg_session mg_create_session(mgcli* client);
void mg_close_session(mg_session& session);

// Each of these fails on a closed session, and a failure leaves the stored channels as they were.

/// The id of the channel as opened.
std::optional<std::uint32_t> mg_open_channel(mg_session& session, const channel_info& channel);
bool mg_close_channel(mg_session& session, std::uint32_t channel);

/// The stored channel, valid until the session's next request; null when there is none.
const channel_info* mg_get_channel_info(const mg_session& session, std::uint32_t channel);
bool mg_set_channel_info(mg_session& session, std::uint32_t channel, const channel_info& wanted);
bool mg_set_channel_enable(mg_session& session, std::uint32_t channel, channel_enable enable);

bool mg_send_event(mg_session& session, const mgcli_event& event);
bool mg_set_session_attr(mg_session& session, std::string_view name, std::string_view value);

} // namespace pvx::dolcan
