#include "model/settings.h"

#include "common/syscfg.h"

#include <cstdlib>

namespace pvx::dolcan {

dolcan_settings settings;

std::optional<std::string> getcfg(std::string_view name)
{
    if (settings.gi_syscfg_type == config_source::store)
        return getsyscfg(name);
    if (settings.gi_syscfg_type == config_source::environment) {
        if (const char* value = std::getenv(std::string(name).c_str()))
            return value;
    }
    return std::nullopt;
}

} // namespace pvx::dolcan
