// The phone as the store or the environment describes it.
#include "app/configuration.h"

#include "kernel/log.h"

namespace pvx::dolcan {
namespace {

// Slots are numbered 0 to 17 in the SIP_CONTACT keys and may have gaps.
constexpr int account_slots = 18;
constexpr int first_dynamic_payload_type = 96;

using group_table = std::vector<std::unique_ptr<group>>;

/// The value, unless it is missing or empty.
std::optional<std::string> filled(std::string_view key)
{
    auto value = getcfg(key);
    return value && !value->empty() ? std::move(value) : std::nullopt;
}

std::string text(std::string_view key)
{
    return getcfg(key).value_or("");
}

// Only a missing key gives no value. A key that is present but empty still goes through to_int.
std::optional<int> number(std::string_view key)
{
    const auto value = getcfg(key);
    return value ? std::optional(to_int(*value)) : std::nullopt;
}

void read_settings(phone& ph)
{
    // INBAND_DTMF set to "1" takes precedence, and the out-of-band method then keeps its earlier
    // value.
    if (const auto method = number("SIP_OUTBAND_DTMF_TYPE"); method && text("INBAND_DTMF") != "1")
        settings.gi_outband_dtmf_type = static_cast<dtmf_method>(*method);
    // A type below the dynamic range is raised to its start: 50 becomes 96, 101 stays 101. The
    // command line's --dtmf falls back to the default instead.
    if (const auto type = number("DTMF_PAYLOAD_TYPE"))
        settings.gi_dtmf_pt = std::max(*type, first_dynamic_payload_type);
    if (const auto as_digit = number("POUND_KEY_AS_DIGIT"))
        settings.gi_pound_key_as_digit = *as_digit != 0;
    // This key and the next can only switch on. Any other value leaves what the command line
    // chose, whereas POUND_KEY_AS_DIGIT overrides it both ways.
    if (text("SIP_P2P_ENABLE") == "1")
        settings.gi_p2p = p2p_mode::allowed;
    if (text("SIP_VIRTUAL_RB_TONE") == "1")
        settings.gi_virtual_rb_tone = true;
    ph.mwi = number("SIP_MWI").value_or(0) != 0;

    if (const auto vendor = getcfg("VENID"); vendor && settings.gi_user_agent) {
        ph.user_agent = to_upper(*vendor);
        log_info("user agent: %s", ph.user_agent);
    }
}

void read_addresses(phone& ph)
{
    ph.registrar = text("SIP_REGISTRAR");
    ph.proxy = text("SIP_PROXY");
    ph.domain = text("SIP_HOME_DOMAIN");
    complete_servers(ph.registrar, ph.proxy, ph.domain);

    // A missing or empty traversal method counts as STUN. With any other method the server key is
    // not read. Whether STUN is used then depends only on a server being known.
    if (filled("SIP_NAT_TRAVERSAL").value_or("STUN") == "STUN")
        ph.stun_server = text("SIP_STUN_SERVER");
    settings.gi_is_stun = !ph.stun_server.empty();
    ph.public_addr = text("SIP_PORTFWD_GW");
    // A configured public address stays in force: phone_set_addr replaces it with the local one
    // only while portfwd is false.
    ph.portfwd = !ph.public_addr.empty();
    if (const auto port = filled("SIP_LOCAL_PORT"))
        ph.port = parse_port(*port).value_or(default_sip_port);
    log_info("SIP_LOCAL_IP:%s SIP_LOCAL_PORT:%d", ph.public_addr, ph.port);
}

/// The group that a key names, or null.
group* find_group(const group_table& groups, const std::string& key, std::optional<int> fallback)
{
    const auto value = filled(key);
    if (value || fallback)
        log_info("%s=%s", key, value.value_or(""));
    // A missing key selects the fallback, or -1 and so no group when there is none. Negative
    // numbers and numbers beyond the table also give null. The table keeps ownership of the group.
    const int index = value ? to_int(*value) : fallback.value_or(-1);
    return index >= 0 && index < std::ssize(groups) ? groups[index].get() : nullptr;
}

void add_lines(const group_table& groups)
{
    for (int index = 0;; ++index) {
        const auto key = [index](std::string_view name) {
            return format("SIP_LINE%d_%s", index, name);
        };
        group* owner = find_group(groups, key("GROUP"), index);
        if (!owner)
            return;
        line& ln = klist_push_back(owner->line_list, line_create(*owner, index));
        ln.mg_addr = filled(key("MG")).value_or(with_index(default_mg_path, index));
        ln.ui_addr = filled(key("UI")).value_or(with_index(default_ui_path, index));
        // line_create has already put the default path there, so it stays when the key is missing
        // or empty.
        ln.ui_cli_addr = filled(key("UI_CLI")).value_or(ln.ui_cli_addr);
        log_info("line ui cli%d:%s", index, ln.ui_cli_addr);
    }
}

std::string slot_key(int slot, std::string_view name, std::string_view suffix = "")
{
    // Slot 3 with "LOGIN" and "_2" gives "SIP_CONTACT3_LOGIN_2".
    return format("SIP_CONTACT%d_%s%s", slot, name, suffix);
}

// The account's i_id must be set before this call, since it is the slot in the key names.
bool read_numbers(alias& account)
{
    for (int id = 0; std::string_view suffix : {"", "_2", "_3", "_4"}) {
        const auto key = [&](std::string_view name) {
            return slot_key(account.i_id, name, suffix);
        };
        if (const auto digits = filled(key("DIAL_DIGITS")))
            alias_add_number(
                account, id,
                {digits, text(key("DISPLAY_NAME")), text(key("LOGIN")), text(key("PASSWD"))});
        // Counts missing numbers too, so an id always means the same suffix: with only the first
        // and "_3" filled, the ids are 0 and 2.
        ++id;
    }
    if (account.contact_list.empty())
        log_info("no dial digit error!");
    return !account.contact_list.empty();
}

bool read_servers(alias& account, const phone& ph)
{
    const int slot = account.i_id;
    account.s_server = text(slot_key(slot, "SERVER"));
    account.s_proxy = text(slot_key(slot, "PROXY"));
    if (account.s_server.empty() && account.s_proxy.empty()) {
        // Checking the registrar is enough: read_addresses has completed the phone's servers, so
        // its registrar is empty only if its proxy is too.
        if (ph.registrar.empty()) {
            log_info("alias proxy or server not  set ");
            return false;
        }
        account.s_server = ph.registrar;
        account.s_proxy = ph.proxy;
    }
    account.s_outbound_proxy = text(slot_key(slot, "OUTBOUND_PROXY"));
    account.s_domain = text(slot_key(slot, "HOME_DOMAIN"));
    // An account with just one of the two derives the other from it, not from the phone. A missing
    // domain likewise comes from the account's own registrar.
    complete_servers(account.s_server, account.s_proxy, account.s_domain);
    log_info("server:%s domain:%s proxy:%s", account.s_server, account.s_domain, account.s_proxy);
    return true;
}

bool add_account(const group_table& groups, const phone& ph, int slot)
{
    const auto key = [slot](std::string_view name) { return slot_key(slot, name); };
    // There is no fallback here, so a slot without a GROUP key is unused.
    group* owner = find_group(groups, key("GROUP"), std::nullopt);
    if (!owner || text(key("DISABLE")) == "1")
        return false;

    auto account = std::make_unique<alias>(*owner);
    account->i_id = slot;
    // The account is not in its group yet, so an incomplete one is simply destroyed on return.
    if (!read_numbers(*account) || !read_servers(*account, ph))
        return false;
    account->i_forward_type = static_cast<forwarding>(number(key("FORWARD_TYPE")).value_or(0));
    account->s_forward_number = text(key("FORWARD_NUMBER"));
    account->i_call_wait = number(key("CALL_WAIT")).value_or(settings.gi_is_waiting) != 0;
    // Passing empty entries as missing matters for registration, where any given text replaces the
    // default.
    alias_set_expiry(*account, filled(key("EXPIRED")), filled(key("SUBSCRIBE_EXPIRED")));
    group_add_account(*owner, std::move(account));
    return true;
}

// Gives the group an account whose number and server are both the device's own address;
// complete_servers then copies that server to the proxy and domain.
void add_p2p_account(group& owner)
{
    auto account = std::make_unique<alias>(owner);
    alias_add_p2p_number(*account);
    account->s_server = device_address();
    complete_servers(account->s_server, account->s_proxy, account->s_domain);
    account->i_call_wait = settings.gi_is_waiting;
    group_add_account(owner, std::move(account));

    settings.gi_no_keepalive = false;
    settings.gi_p2p = p2p_mode::serverless;
}

} // namespace

start_result phone_set_config_from_syscfg(phone& ph)
{
    // Settings and addresses come first, because the accounts fall back on the phone's servers and
    // the P2P setting decides whether a substitute account is made.
    read_settings(ph);
    read_addresses(ph);

    const auto group_count = filled("SIP_GROUP_NUM");
    if (!group_count) {
        log_info("group num not set!");
        return start_result::failed;
    }
    // A negative count is treated as zero, which leaves the table empty.
    group_table groups(std::max(to_int(*group_count), 0));
    for (auto& grp : groups)
        grp = std::make_unique<group>(ph);

    add_lines(groups);
    bool has_account = false;
    for (int slot = 0; slot < account_slots; ++slot)
        has_account = add_account(groups, ph, slot) || has_account;
    if (settings.gi_p2p != p2p_mode::off && !has_account && !groups.empty())
        add_p2p_account(*groups.front());

    for (auto& grp : groups) {
        // Only groups with both a line and an account reach the phone; the rest are destroyed with
        // the table. Moving the pointer leaves the group where it is in memory, so the references
        // its lines and accounts were built with stay valid.
        if (!grp->line_list.empty() && !grp->alias_list.empty())
            klist_push(ph.group_list, std::move(grp));
    }
    return start_result::running;
}

} // namespace pvx::dolcan
