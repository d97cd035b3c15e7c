// A line's links to the devices around it: datagrams to and from its user interface, and the media
// gateway, which is sought every second for as long as it is away.
#pragma once

#include "kernel/ksock.h"
#include "kernel/ktimer.h"

namespace pvx::dolcan {

struct group;
struct line;

/// Opens the line's UI socket and greets the user interface. A line without a UI address uses the
/// console. False when the socket cannot be made; the line then has no UI link.
bool line_connect_ui(line& ln, ksock_list& sockets);

/// Starts looking for the line's gateway, a second from now.
void line_connect_mg(line& ln, ktimer& timers);

/// The same for every line of the group.
void group_connect_ui(group& grp, ksock_list& sockets);
void group_connect_mg(group& grp, ktimer& timers);

} // namespace pvx::dolcan
