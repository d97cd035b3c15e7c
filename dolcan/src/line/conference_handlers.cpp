// The three-way conference that the gateway mixes. One party is the line's current call, and the
// other stays among its pending calls.
#include "kernel/log.h"
#include "line/actions.h"
#include "line/handlers.h"
#include "model/phone.h"
#include "sip/call_requests.h"
#include "sip/media.h"

namespace pvx::dolcan {
namespace {

void report_remaining_party(line& ln, const call& party)
{
    line_ui_format(ln, "callstate %s,,%ld", call_get_user_name(party), seconds_connected(party));
}

} // namespace

int on_connected_lue_local_conf(line& ln)
{
    call* current = ln.cur_call.get();
    call* other = klist_first(ln.pending_calls);
    if (!current || current->pending == pending_kind::conference || !other ||
        other->pending == pending_kind::waiting)
        return -1;

    phone& ph = phone_of(ln);
    if (!phone_enable_media_conf(ph, *current) ||
        !phone_reinvite(ph, *other, reinvite_mode::conference)) {
        phone_enable_media(ph, *current);
        return -1;
    }
    current->pending = other->pending = pending_kind::conference;
    ln.transfer_flag = transfer_kind::none;
    line_ui_format(ln, "CONF(%s,%s)", call_get_user_name(*current), call_get_user_name(*other));
    return 0;
}

int on_local_conf_lue_hook_off(line& ln)
{
    if (call* other = pending_call(ln, pending_kind::conference)) {
        report_record(ln, close_record(ln));
        hang_up(ln);
        make_current(ln, *other);
    }
    return on_held_lue_hook_off(ln);
}

int on_local_conf_lne_call_end(line& ln)
{
    call* other = pending_call(ln, pending_kind::conference);
    if (!other) {
        log_info("no conference call!");
        return -1;
    }
    report_record(ln, close_record(ln));
    drop_current_call(ln);
    make_current(ln, *other);
    report_remaining_party(ln, *other);
    return 0;
}

int on_local_conf_lne_refresh(line& ln)
{
    if (!ln.cur_call || pending_call(ln, pending_kind::conference))
        return -1;
    ln.cur_call->pending = pending_kind::none;
    report_remaining_party(ln, *ln.cur_call);
    return 0;
}

} // namespace pvx::dolcan
