// Call records on their way from call control to the call lists of the local web server.
#pragma once

#include "phone/pvxui.h"

namespace pvx::ui {

struct call_record {
    std::string number;
    std::string name;
    std::int64_t time = 0; // of the start, in seconds since 1970
    std::int64_t duration = 0;
    std::string_view type;
};

/// Posts the record `I|O NUMBER "NAME" START DURATION`, and counts it if it is a missed call.
bool parse_cdr(pvxui& ui, std::string_view text);

/// The name, and then the number, is shortened until all five fields fit into the form.
bool post_call(std::string_view path, call_record record);

} // namespace pvx::ui
