#include "sipstack/header_names.h"

#include "common/text.h"

namespace pvx::dolcan {
namespace {

struct compact_form {
    std::string_view name;
    std::string_view letter;
};

// RFC 3261 7.3.3 and the IANA registry of header fields. Those of Content-Type, Content-Encoding,
// From, Call-ID, Content-Length, Contact, To and Via never reach the list of other headers, since
// the library reads them into members of its own; the raw datagram has them all the same.
constexpr compact_form compact_forms[] = {
    {"Accept-Contact", "a"},
    {"Referred-By", "b"},
    {"Content-Type", "c"},
    {"Request-Disposition", "d"},
    {"Content-Encoding", "e"},
    {"From", "f"},
    {"Call-ID", "i"},
    {"Reject-Contact", "j"},
    {"Supported", "k"},
    {"Content-Length", "l"},
    {"Contact", "m"},
    {"Identity-Info", "n"},
    {"Event", "o"},
    {"Refer-To", "r"},
    {"Subject", "s"},
    {"To", "t"},
    {"Allow-Events", "u"},
    {"Via", "v"},
    {"Session-Expires", "x"},
    {"Identity", "y"},
};

std::string_view compact_form_of(std::string_view name)
{
    for (const compact_form& form : compact_forms) {
        if (iequals(form.name, name))
            return form.letter;
    }
    return {};
}

} // namespace

bool header_is_named(std::string_view spelled, std::string_view name)
{
    const std::string_view compact = compact_form_of(name);
    return iequals(spelled, name) || (!compact.empty() && iequals(spelled, compact));
}

} // namespace pvx::dolcan
