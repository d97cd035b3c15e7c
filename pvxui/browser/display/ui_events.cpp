#include "browser/display/ui_events.h"

#include "common/console.h"

namespace pvx::ui {
namespace {

struct named_key {
    std::string_view codes;
    std::string_view event; // empty for keys that are ignored
};

constexpr named_key named_keys[] = {
    {"#", "OnPoundKeyPress"},    {"A", "OnEnterKeyUp"},        {"B", "OnESCKeyPress"},
    {"C", "OnCancelKeyPress"},   {"E", "OnMuteKeyPress"},      {"F", "OnForwardKeyPress"},
    {"H", "OnHeadSetKeyPress"},  {"M", "OnMenuKeyPress"},      {"P", "OnPhonebookKeyPress"},
    {"R", speaker_key_event},    {"S", "OnEnterKeyPress"},     {"c", "OnConfKeyPress"},
    {"du", "OnUpDownKeyPress"},  {"f", "OnFlashKeyPress"},     {"h", "OnHoldKeyPress"},
    {"i", "OnRedialKeyPress"},   {"lr", "OnLRKeyPress"},       {"s", "OnMessageKeyPress"},
    {"t", "OnTransferKeyPress"}, {"v", "OnVoiceMailKeyPress"}, {"\xC1\xD2", ""},
};

/// The codes from 1 to this are the programmable keys.
constexpr int last_programmable_key = 10;

std::optional<decoded_event> decode_key(const std::string& payload)
{
    const int code = static_cast<unsigned char>(payload[0]);
    if (code <= last_programmable_key)
        return decoded_event{"OnRedefineKeyPress", std::to_string(code)};
    for (const named_key& key : named_keys) {
        if (contains(key.codes, payload.substr(0, 1)))
            return key.event.empty() ? std::nullopt
                                     : std::optional(decoded_event{key.event, payload});
    }
    return decoded_event{"OnKeyPress", payload};
}

} // namespace

std::optional<decoded_event> ui_client_decode_event(const display_frame& frame)
{
    const std::string payload = frame.payload.substr(0, frame.payload.find('\0'));
    if (payload.empty())
        return std::nullopt;

    switch (frame.type) {
    case '$':
        return decoded_event{payload[0] == 'U' ? "OnHookFlashUp" : "OnHookFlashDown", {}};
    case 'B':
        return decoded_event{"OnKeyInBmpShow", payload};
    case 'C':
        print("uicli menu choice  buf = [%s] \n ", payload);
        return decoded_event{"OnMenuChoice", payload};
    case 'F':
        if (payload[0] != 'Y' && payload[0] != 'N')
            return std::nullopt;
        return decoded_event{payload[0] == 'Y' ? "OnActiveConn" : "OnNoActiveConn", payload};
    case 'I':
        return decoded_event{"OnInput", payload};
    case 'K':
        return decode_key(payload);
    default:
        return std::nullopt;
    }
}

} // namespace pvx::ui
