// STUN messages (RFC 3489) to and from bytes. Traces go to standard output and show no password.
#pragma once

#include "common/socket.h"
#include "crypt/sha1.h"

namespace pvx::dolcan {

constexpr std::uint16_t default_stun_port = 3478;
constexpr std::size_t STUN_MAX_STRING = 256;

enum class stun_type : std::uint16_t { binding_request = 0x0001, binding_response = 0x0101 };

using stun_id = std::array<std::uint8_t, 16>;

struct StunMsgHdr {
    stun_type type{};
    stun_id id{};

    bool operator==(const StunMsgHdr&) const = default;
};

struct StunErrorAttr {
    std::uint8_t error_class = 0;
    std::uint8_t number = 0;
    std::string reason;

    bool operator==(const StunErrorAttr&) const = default;
};

struct StunMsg {
    StunMsgHdr header;
    std::optional<ipv4_endpoint> mapped_address;
    std::optional<ipv4_endpoint> response_address;
    std::optional<std::uint32_t> change_request;
    std::optional<ipv4_endpoint> source_address;
    std::optional<ipv4_endpoint> changed_address;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<sha1_digest> message_integrity; // only read: the encoder computes its own
    std::optional<StunErrorAttr> error_code;
    std::optional<std::vector<std::uint16_t>> unknown_attributes;
    std::optional<ipv4_endpoint> reflected_from;

    bool operator==(const StunMsg&) const = default;
};

/// Whether the whole datagram was understood. The message keeps what came before a failure.
bool stunParseMessage(byte_view datagram, StunMsg& message, bool verbose = false);

/// With a password, MESSAGE-INTEGRITY ends the message. The user name and the password attribute,
/// which must be shorter than STUN_MAX_STRING, are filled up with NULs to a multiple of 4.
bytes stunEncodeMessage(const StunMsg& message, std::string_view password = {},
                        bool verbose = false);

/// A Binding Request with a random id, whose first byte is `id` unless that is 0.
StunMsg stunBuildReqSimple(std::string_view username = {}, bool change_port = false,
                           bool change_ip = false, std::uint8_t id = 0);

/// HMAC-SHA1 over the data filled up with zeros to a multiple of 64 bytes (section 11.2.8).
sha1_digest stunComputeHmac(byte_view data, std::string_view key);

} // namespace pvx::dolcan
