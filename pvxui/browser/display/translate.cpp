#include "browser/display/translate.h"

#include <libintl.h>

namespace pvx::ui {

std::string translate(std::string_view text)
{
    // A catalogue keeps its own header under the empty text.
    if (text.empty())
        return {};
    return ::gettext(std::string(text).c_str());
}

} // namespace pvx::ui
