// The phone's presence on the network: its address, its SIP socket and the tasks that keep the way
// to its servers open.
#pragma once

#include "model/app.h"

namespace pvx::dolcan {

enum class address_result {
    found,
    not_yet, // no route or no name service so far
    no_server,
};

/// Chooses the server and learns the local address that faces it. May block for a name look-up.
address_result phone_set_addr(phone& ph, resolver& dns);

/// Opens the SIP socket and every line's link to its user interface.
bool phone_create_socket(phone& ph, ksock_list& sockets);

/// Starts the periodic tasks, the gateway links, the registrations and the subscriptions. With a
/// STUN server the last three wait until the phone knows its public address.
void phone_set_timer(phone& ph, ktimer& timers);

} // namespace pvx::dolcan
