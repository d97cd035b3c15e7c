// The doors of dolcan that need no running phone, and so take many more inputs in a second.
#include "crypt/avs.h"
#include "crypt/et263.h"
#include "crypt/fast.h"
#include "crypt/n2c.h"
#include "crypt/rc4.h"
#include "crypt/vos.h"
#include "net/dns.h"
#include "net/relay.h"
#include "net/srv.h"
#include "net/stun_binding.h"
#include "sipstack/message.h"
#include "sipstack/sdp.h"
#include "tests/fuzz/door.h"
#include "tests/fuzz/script.h"
#include "tests/support/stepped_clock.h"

#include <numeric>

namespace pvx::test {
namespace {

using namespace dolcan;

/// All that libosip2 is asked to do with a stranger's text, as a message and as a description.
const door syntax("syntax", [](std::string_view input) {
    if (const event_ptr event = message_parse_event(input)) {
        if (const message_ptr copy = message_clone(*event->sip))
            osip_message_to_str_route(*copy);
    }
    if (const address_ptr address = address_parse(input))
        address_to_string(*address);
    if (const sdp_ptr sdp = sdp_parse(input))
        sdp_clone(*sdp);
});

/// Each input is taken as a frame, and as a datagram that has to come back out of its frame.
const door cipher("cipher", [](std::string_view input) {
    constexpr fast_key fast{1, 2, 3, 4};
    static const n2c_crypt n2c = init_security_map(7);
    static const avs_key_table avs = [] {
        avs_key_table table;
        std::iota(table.begin(), table.end(), 1);
        return table;
    }();
    const bytes data = to_bytes(as_bytes(input));

    fast_decrypt(data, fast);
    avs_decrypt(data, avs);
    n2c_decrypt(data, n2c);
    if (const auto frame = vos_parse(data))
        vos_decrypt(*frame, frame->identifier);

    byte_reader in(data);
    const et263_type type{in.u8() % 6};
    const int depth = static_cast<std::int16_t>(in.be16());
    bytes scrambled = data;
    et263_crypt(scrambled, type, depth);
    et263_crypt(scrambled, type, depth);
    require(scrambled == data, "et263");
    require(rc4_crypt(input, rc4_crypt(input, data)) == data, "rc4");
    if (data.empty())
        return;
    require(avs_decrypt(avs_encrypt(data, avs), avs) == data, "avs");
    require(n2c_decrypt(n2c_encrypt(data, n2c).value(), n2c).value_or(data) == data, "n2c");
    require(input.front() == ' ' || fast_decrypt(fast_encrypt(data, fast), fast) == data, "fast");
    const bytes frame = vos_encrypt(data, "101", "secret");
    require(vos_decrypt(vos_parse(frame).value(), "secret") == data, "vos");
});

const door stun("stun", [](std::string_view input) {
    StunMsg message;
    if (stunParseMessage(as_bytes(input), message, true))
        stunEncodeMessage(message, "secret");

    // As the answer to a request that had just this id.
    stun_binding binding{{{message.header.id, instant::max()}}};
    if (is_stun_response(as_bytes(input)))
        stun_binding_answer(binding, as_bytes(input));
});

const door dns("dns", [](std::string_view input) {
    if (const auto answer = dns_parse_answer(as_bytes(input)))
        dns_answer_names(*answer, "sip.example.");
    if (const auto table = srv_parse_answer(as_bytes(input)))
        require(table->size() <= max_srv_records, "too many servers");
    dns_make_query(input, 1); // a stranger's Via or Contact names the host
});

/// The first piece is all that the server writes to the connection. The others are datagrams.
const door relay_replies("relay", [](std::string_view input) {
    const ipv4_endpoint address{ipv4_loopback, 1080};
    const unique_fd listener = open_socket(AF_INET, SOCK_STREAM);
    const unique_fd datagrams = open_socket(AF_INET, SOCK_DGRAM);
    set_socket_option(listener.get(), SOL_SOCKET, SO_REUSEADDR, 1);
    require(bind_socket(listener.get(), address) && ::listen(listener.get(), 1) == 0 &&
                bind_socket(datagrams.get(), address),
            "the server cannot listen");

    const std::vector<std::string_view> pieces = pieces_of(input);
    unique_fd connection;
    stepped_clock clock;
    clock.neighbours = [&] {
        if (unique_fd accepted = accept_socket(listener.get())) {
            connection = std::move(accepted);
            send_to(connection.get(), as_bytes(pieces.front()));
        }
    };

    bytes buffer(2048);
    for (const relay_mode mode : {relay_mode::tcp, relay_mode::udp}) {
        const auto client = relay_socket(mode, {address, "user", "secret", true});
        const ipv4_endpoint own{ipv4_loopback, 5060};
        if (!(mode == relay_mode::tcp ? relay_connect(*client, own)
                                      : relay_bind(*client, {ipv4_any, own.port})))
            return;
        for (const std::string_view piece : std::span(pieces).subspan(1)) {
            send_to(datagrams.get(), as_bytes(piece), own);
            relay_recv(*client, buffer);
            relay_keepalive(*client);
        }
    }
});

} // namespace
} // namespace pvx::test
