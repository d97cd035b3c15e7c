#include "model/phone.h"

#include "model/app.h"

namespace pvx::dolcan {
namespace {

template <class T>
std::vector<T*> gather(const phone& ph, klist<T> group::*list)
{
    std::vector<T*> members;
    for (const group& g : ph.group_list) {
        for (T& member : g.*list)
            members.push_back(&member);
    }
    return members;
}

} // namespace

phone::phone(app& owner) : obj_header(type_name, &owner) {}

bool phone_has_server(const phone& ph)
{
    return !ph.registrar.empty() ||
           std::ranges::any_of(phone_accounts(ph),
                               [](const alias* account) { return !account->s_server.empty(); });
}

std::vector<line*> phone_lines(const phone& ph)
{
    return gather(ph, &group::line_list);
}

std::vector<alias*> phone_accounts(const phone& ph)
{
    return gather(ph, &group::alias_list);
}

} // namespace pvx::dolcan
