#include "sip/numbers.h"

#include "model/phone.h"
#include "sipstack/message.h"

namespace pvx::dolcan {

std::string_view get_dial_digits(const alias& account)
{
    return klist_first(account.contact_list)->s_digits;
}

contact& get_contact_by_dial_digits(const alias& account, std::string_view digits)
{
    contact* number = alias_search_by_dial_digits(account, digits);
    return number ? *number : *klist_first(account.contact_list);
}

std::string_view get_username_from_msg(const osip_message_t& message)
{
    return user_of(message.from);
}

contact* get_contact_from_msg(const osip_message_t& message, const alias& account)
{
    return alias_search_by_dial_digits(account, get_username_from_msg(message));
}

contact* get_contact_from_received_msg(const osip_message_t& message, const alias& account)
{
    return alias_search_by_dial_digits(account, user_of(message.to));
}

} // namespace pvx::dolcan
