#include "model/account.h"

#include "model/group.h"

namespace pvx::dolcan {

contact::contact(alias& owner) : obj_header("contact", &owner) {}

alias::alias(group& owner) : obj_header("alias", &owner) {}

contact* alias_search_by_dial_digits(const alias& account, std::string_view digits)
{
    return klist_search(account.contact_list,
                        [&](const contact& c) { return c.s_digits == digits; });
}

contact* alias_get_contact_by_id(const alias& account, int id)
{
    return klist_search(account.contact_list, [&](const contact& c) { return c.i_id == id; });
}

contact* alias_get_contact_by_transaction(const alias& account, const osip_transaction_t& reg_trans)
{
    return klist_search(account.contact_list,
                        [&](const contact& c) { return c.reg_trans == &reg_trans; });
}

bool alias_forwards(const alias& account)
{
    return account.i_forward_type != forwarding::none && !account.s_forward_number.empty();
}

} // namespace pvx::dolcan
