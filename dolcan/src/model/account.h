// SIP accounts. An alias is an account with one server; a contact is one of its numbers, each
// registered on its own. Both are made at start-up and live as long as the phone.
#pragma once

#include "kernel/ktimer.h"
#include "sipstack/offer_answer.h"

namespace pvx::dolcan {

struct alias;
struct group;

constexpr seconds default_register_expiry = 300s;
constexpr seconds default_subscribe_expiry = 3600s;

/// A nonce of a server's and the number of requests that have answered it.
struct nonce_use {
    std::string nonce;
    int count = 0;
};

struct contact : obj_header, timer_owner {
    explicit contact(alias& owner);

    int i_id = 0; // 0 to 3 within the account
    std::string s_digits;
    std::string s_login;
    std::string s_password;
    std::string s_display;

    // Requests outside a dialog share the Call-ID and the CSeq counter of the number's REGISTERs.
    std::string s_callid;
    int i_cseq = 1;     // the last one used
    int i_inv_cseq = 1; // the same for INVITEs

    int i_call = 0; // calls that run on this number; kept by the calls themselves

    bool i_reg_started = false;
    int i_auth_count = 0; // REGISTER challenges answered in a row
    challenge_ptr www_auth;
    challenge_ptr proxy_auth;
    std::string s_challenged_tag;      // the From tag of the REGISTER that was challenged
    std::vector<nonce_use> nonce_uses; // the latest few, newest last
    seconds i_refusal_wait{0};         // after the last refusal of the credentials; 0 once accepted
    instant reg_not_before{};          // no REGISTER of the number goes out before then
    osip_transaction_t* reg_trans = nullptr; // not owned
    // Of the latest REGISTER. One that waits for the name of its host goes only while it is that.
    std::uint32_t register_version = 0;
    bool register_waits = false;
};

enum class registration { none, registered, logging_out = 3 };

enum class forwarding { none, always, busy, no_answer, busy_or_no_answer };

struct alias : obj_header, timer_owner {
    explicit alias(group& owner);

    int i_id = 0;                   // the configuration slot, 0 to 17
    klist<contact> contact_list;    // never empty
    contact* cur_contact = nullptr; // the number that the next request is made for

    // Each is host[:port], or empty.
    std::string s_server;
    std::string s_proxy;
    std::string s_outbound_proxy;
    std::string s_domain;

    forwarding i_forward_type = forwarding::none;
    std::string s_forward_number;
    bool i_call_wait = true;
    osip_rfc3264 codec_ctx; // used only with --alias-codec

    registration i_state = registration::none;
    bool i_reg_notice = false; // the UI has been told that the account logs in
    seconds i_expires{0};
    seconds i_cur_expires{0}; // for the next REGISTER; 0 logs out
    seconds i_min_expires{0};

    seconds i_sub_expires{0};
    int i_sub_fail = 0;
    std::string s_sub_local_tag;
    std::string s_sub_remote_tag;

    // The latest transaction of each kind while it runs; not owned.
    osip_transaction_t* sub_trans = nullptr;
    osip_transaction_t* bye_trans = nullptr;
    osip_transaction_t* inv_trans = nullptr;
};

inline alias& alias_of(const contact& number)
{
    return static_cast<alias&>(*number.parent);
}

// Each gives null when the account has no such number.
contact* alias_search_by_dial_digits(const alias& account, std::string_view digits);
contact* alias_get_contact_by_id(const alias& account, int id);
contact* alias_get_contact_by_transaction(const alias& account,
                                          const osip_transaction_t& reg_trans);

/// Whether forwarding is switched on and has somewhere to go.
bool alias_forwards(const alias& account);

} // namespace pvx::dolcan
