#include "net/relay_handshake.h"

#include "common/console.h"
#include "common/random.h"
#include "crypt/md5.h"

namespace pvx::dolcan {
namespace {

constexpr std::uint8_t socks_version = 5;
constexpr std::uint8_t auth_version = 1;
constexpr std::uint8_t succeeded = 0;
constexpr std::size_t max_credential_length = 255;
constexpr std::size_t short_reply_size = 2;
constexpr std::size_t command_reply_size = 10;

constexpr std::uint8_t method_none = 0;
constexpr std::uint8_t method_simple = 2;
constexpr std::uint8_t method_kvt = 0xC5;

duration step_timeout(const relay& client)
{
    constexpr auto unbounded = 24h * 365;
    return client.options.timeout > 0s ? client.options.timeout : unbounded;
}

/// One request and its reply, whose first byte, a version, nobody needs.
std::optional<bytes> exchange(relay& client, int connection, byte_view request,
                              std::size_t reply_size)
{
    bytes reply(reply_size);
    if (!send_all(connection, request, monotonic_now() + step_timeout(client))) {
        relay_sys_error(client);
        return std::nullopt;
    }
    if (!receive_all(connection, reply, monotonic_now() + step_timeout(client))) {
        relay_set_error(client, errno == ECONNRESET ? EPIPE : errno);
        print_error("recvn error: %m\n");
        return std::nullopt;
    }
    reply.erase(reply.begin());
    return reply;
}

bytes relay_build_methods(const relay& client)
{
    if (!client.options.encrypt)
        return {socks_version, 1, method_simple};
    print_error("using the new encrypt method\n");
    return {socks_version, 2, method_kvt, method_simple};
}

byte_writer& counted_text(byte_writer& out, std::string_view text)
{
    return out.u8(static_cast<std::uint8_t>(text.size())).text(text);
}

bytes relay_simple_auth(std::string_view user, std::string_view password)
{
    print_error("using the simple auth method\n");
    byte_writer request;
    counted_text(request.u8(auth_version), user);
    return counted_text(request, password).take();
}

bytes relay_kvt_auth(relay& client, std::string_view user, std::string_view password)
{
    print_error("using the kvt encrypt auth method\n");
    std::array<std::uint8_t, 4> nonce{};
    while (nonce.back() == 0) // it becomes the key, and 0 would disguise nothing
        random_fill(nonce);
    client.key = nonce.back();

    const md5_digest proof = MD5(byte_writer().text(user).append(nonce).text(password).view());
    byte_writer request;
    return counted_text(request.u8(auth_version), user).append(nonce).append(proof).take();
}

std::optional<bytes> relay_build_auth(relay& client, std::uint8_t method)
{
    const auto& user = client.options.user;
    const auto& password = client.options.password;
    if (!user || !password) {
        print_error("%s missing\n", user ? "password" : "user name");
        return std::nullopt;
    }
    if (std::max(user->size(), password->size()) > max_credential_length)
        return std::nullopt;
    if (method == method_simple)
        return relay_simple_auth(*user, *password);
    if (method == method_kvt)
        return relay_kvt_auth(client, *user, *password);
    return std::nullopt;
}

bool log_in(relay& client, int connection)
{
    const auto method = exchange(client, connection, relay_build_methods(client), short_reply_size);
    if (!method)
        return false;
    if (method->front() == method_none)
        return true;

    const auto request = relay_build_auth(client, method->front());
    if (!request)
        return relay_failed(client, EACCES);
    const auto status = exchange(client, connection, *request, short_reply_size);
    return status && (status->front() == succeeded || relay_failed(client, EACCES));
}

bytes relay_build_cmd(socks_command command, const ipv4_endpoint& address)
{
    print_error("cmd=%d %s\n", command, to_string(address));
    byte_writer request;
    request.u8(socks_version).u8(static_cast<std::uint8_t>(command)).fill(1).u8(socks_ipv4);
    return request.be32(address.address.value).be16(address.port).take();
}

bool timed_connect(relay& client, int connection)
{
    print_error("%s\n", to_string(client.options.server));
    if (connect_socket(connection, client.options.server, step_timeout(client)))
        return true;
    print_error("socket error %m\n");
    return relay_failed(client, errno);
}

} // namespace

std::optional<ipv4_endpoint> relay_do_cmd(relay& client, int connection, socks_command command,
                                          const ipv4_endpoint& address)
{
    if (!timed_connect(client, connection) || !log_in(client, connection))
        return std::nullopt;
    const auto reply =
        exchange(client, connection, relay_build_cmd(command, address), command_reply_size);
    if (!reply)
        return std::nullopt;

    byte_reader in(*reply);
    const std::uint8_t code = in.u8();
    in.skip(1);
    if (code != succeeded || in.u8() != socks_ipv4) {
        relay_failed(client, code != succeeded ? code : EAFNOSUPPORT);
        return std::nullopt;
    }
    ipv4_endpoint granted{{in.be32()}, in.be16()};
    if (granted.address == ipv4_any) // a server that listens on all of its addresses
        granted.address = client.options.server.address;
    client.established = true;
    print_error("bind socket %d\n", connection);
    return granted;
}

bool relay_set_error(relay& client, int error)
{
    errno = client.last_error = error;
    return false;
}

bool relay_failed(relay& client, int error, source_place place)
{
    print_error("%s:%s:%d: FAILED\n", place.function, place.file(), place.line);
    return relay_set_error(client, error);
}

bool relay_sys_error(relay& client, source_place place)
{
    print_error("%s:%s:%d: SYS ERROR: %m\n", place.function, place.file(), place.line);
    return relay_set_error(client, errno);
}

} // namespace pvx::dolcan
