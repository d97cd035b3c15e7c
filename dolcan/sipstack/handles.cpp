#include "sipstack/handles.h"

#include <cstdlib>

namespace pvx::dolcan {

void osip_text_free(char* text)
{
    osip_free(text); // NOLINT(cppcoreguidelines-no-malloc): the library's allocator
}

char* osip_text(std::string_view text)
{
    return osip_strdup(std::string(text).c_str());
}

void osip_assign(char*& member, std::string_view text)
{
    const text_ptr old(member); // the text may be a view of it
    member = osip_text(text);
}

} // namespace pvx::dolcan
