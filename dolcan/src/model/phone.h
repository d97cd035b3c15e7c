// The SIP user agent: the stack, the phone's addresses, and the groups of lines and accounts.
#pragma once

#include "kernel/state.h"
#include "model/cipher_keys.h"
#include "model/group.h"
#include "model/kept_message.h"
#include "net/relay.h"
#include "net/stun_binding.h"
#include "sipstack/stack.h"

#include <functional>

namespace pvx::dolcan {

struct app;

/// A transaction that no timer of the stack may ever end.
struct watched_transaction {
    osip_transaction_t* transaction;
    std::size_t weight; // against the bound on strangers' transactions
    instant deadline;
};

struct phone : obj_header, timer_owner {
    static constexpr std::string_view type_name = "phone";
    static constexpr int max_forwards = 30;

    explicit phone(app& owner);

    // Each is host[:port], or empty when there is none.
    std::string registrar;
    std::string proxy;
    std::string outbound_proxy;
    std::string stun_server;
    std::string domain;
    std::string public_addr; // what Via and Contact announce

    std::uint16_t port = default_sip_port;
    bool portfwd = false; // public_addr was configured
    bool mwi = false;
    int next_info_tone = 0; // the digit that the UI plays for a telephone event in an INFO
    std::string user_agent; // in upper case; empty for the default

    ipv4_endpoint server_addr;
    ipv4_endpoint local_addr;
    unique_fd sock;                       // closed when there is a relay
    std::unique_ptr<dolcan::relay> relay; // its data socket is then the SIP socket
    instant last_time = monotonic_now();  // of the latest traffic, for the keepalive

    cipher_keys keys;
    stun_binding stun;
    std::function<void()> on_first_stun_answer; // empty once it has been called

    sip_stack stack;
    std::vector<osip_transaction_t*> trans_list; // ended, and freed by the main loop
    std::vector<watched_transaction> watch_list; // the earliest deadline first
    klist<resend_msg> resend_list;
    klist<rerecv_msg> rerecv_list;
    // INVITEs given up before any answer came, whose CANCEL the first answer lets go
    std::vector<osip_transaction_t*> cancel_list;

    state_handle<line> line_state_handle; // the tables of the operating mode
    klist<group> group_list;
};

inline phone& phone_of(obj_header& object)
{
    return *obj_find_parent<phone>(object);
}

inline int phone_socket(const phone& ph)
{
    return ph.relay ? ph.relay->data_socket.get() : ph.sock.get();
}

bool phone_has_server(const phone& ph);

/// Every line and every account, group by group.
std::vector<line*> phone_lines(const phone& ph);
std::vector<alias*> phone_accounts(const phone& ph);

} // namespace pvx::dolcan
