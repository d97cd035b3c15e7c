#include "sip/spam_filter.h"

#include "kernel/log.h"
#include "model/settings.h"

#include <regex.h>

namespace pvx::dolcan {
namespace {

constexpr std::string_view gs_spam_pattern =
    "486 *[Dd][Oo] *[Nn][Oo][Tt] *[Dd][Ii][Ss][Tt][Uu][Rr][Bb]"
    ".*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt].*RTC/1.2.*[Ss][Ee][Rr][Vv][Ee][Rr].*SJLabs-SJPhone/1.0"
    "|[Cc][Aa][Nn][Cc][Ee][Ll]"
    ".*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt].*RTC/1.2.*[Ss][Ee][Rr][Vv][Ee][Rr].*SJLabs-SJPhone/1.0"
    "|[Bb][Yy][Ee].*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt].*RTC/1.2";

/// Null when the pattern does not compile.
const regex_t* spam_expression()
{
    // Anchored, a message is scanned once; unanchored, again from every "bye" that a sender puts
    // in.
    static regex_t gt_regex;
    static const bool compiled = ::regcomp(&gt_regex, format("^.*(%s)", gs_spam_pattern).c_str(),
                                           REG_EXTENDED | REG_NOSUB) == 0;
    return compiled ? &gt_regex : nullptr;
}

} // namespace

void spam_filter_init()
{
    if (settings.gi_spam_filter && !spam_expression()) {
        log_info("compile spam pattern error");
        settings.gi_spam_filter = false;
    }
}

bool transport_spam_filter(std::string_view message)
{
    if (!settings.gi_spam_filter) {
        log_info("no need to check spam!");
        return false;
    }
    if (::regexec(spam_expression(), std::string(message).c_str(), 0, nullptr, 0) != 0)
        return false;
    log_info("msg match spam pattern!");
    return true;
}

} // namespace pvx::dolcan
