// With --dispatch, the user interface says what is to become of a waiting call.
#include "kernel/log.h"
#include "line/actions.h"
#include "line/handlers.h"
#include "model/phone.h"
#include "sip/call_requests.h"
#include "sip/media.h"

namespace pvx::dolcan {
namespace {

/// The first pending call, unless it has been answered already.
call* waiting_call(const line& ln)
{
    call* first = klist_first(ln.pending_calls);
    if (first && first->pending == pending_kind::waiting)
        return first;
    log_info("no waiting call!");
    return nullptr;
}

} // namespace

int on_connected_dispatching_keep_hold(line& ln)
{
    call* waiting = waiting_call(ln);
    if (!waiting)
        return -1;
    answer_call(*waiting);
    waiting->pending = pending_kind::held;
    if (phone_reinvite(phone_of(ln), *waiting, reinvite_mode::hold))
        return on_connected_lne_refresh(ln);

    log_info("hold failed!");
    phone_disable_media(phone_of(ln), *waiting); // the caller must not overhear the current call
    return -1;
}

int on_connected_dispatching_keep_reject(line& ln)
{
    call* waiting = waiting_call(ln);
    if (!waiting)
        return -1;
    phone_unanswer(phone_of(ln), *line_take_call(*waiting), SIP_BUSY_HERE);
    return 0;
}

int on_connected_dispatching_drop_answer(line& ln)
{
    call* waiting = waiting_call(ln);
    if (!waiting)
        return -1;
    hang_up(ln);
    take_back(ln, waiting);
    return on_connected_lne_refresh(ln);
}

int on_connected_dispatching_hold_answer(line& ln)
{
    call* waiting = waiting_call(ln);
    if (!waiting || !hold_current_call(ln))
        return -1;
    take_back(ln, waiting);
    return on_connected_lne_refresh(ln);
}

} // namespace pvx::dolcan
