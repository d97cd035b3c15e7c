// SIP messages and session descriptions as plain text, read and written without any of the
// telephone's code.
#pragma once

#include "common/socket.h"

#include <iosfwd>
#include <vector>

namespace pvx::test {

/// What is missing reads as the empty text, or 0.
struct sip_text {
    std::string text;
    milliseconds time{0}; // of its arrival, on the stepped clock

    std::string start_line() const;
    std::string method() const; // of a request
    std::string uri() const;
    int status() const; // of an answer

    /// The values of the header lines of this name, in any case.
    std::vector<std::string> headers(std::string_view name) const;
    std::string header(std::string_view name) const;
    std::string body() const;

    std::string call_id() const { return header("Call-ID"); }
    int cseq() const;
    std::string cseq_method() const;
    std::string from_tag() const;
    std::string to_tag() const;
    std::string branch() const;

    /// Whether both belong to one transaction.
    bool same_transaction(const sip_text& other) const;
};

std::ostream& operator<<(std::ostream& out, const sip_text& message);

/// The value of ";name=value", or of name=value and name="value" in a list with commas.
std::string parameter_of(std::string_view header, std::string_view name);

/// What stands in angle brackets.
std::string uri_of(std::string_view address);

/// What a test adds to a message of the peer's.
struct sip_extras {
    /// Whole lines without their ends. One replaces the usual header of its name, and one with
    /// nothing after its colon removes it.
    std::vector<std::string> headers;
    std::string body;
    std::string content_type = "application/sdp"; // written only with a body
};

/// A message from its start line and usual header lines.
std::string compose(std::string_view start_line, std::vector<std::string> headers,
                    const sip_extras& extras);

/// Where the peer claims to take its voice. Nothing is ever sent there.
constexpr ipv4_address peer_media_address{0xC000020A}; // 192.0.2.10

/// An audio description. Payload 101, when it is listed, is telephone-event.
std::string audio_sdp(const ipv4_endpoint& rtp = {peer_media_address, 4000},
                      std::string_view payloads = "0 8 101");

} // namespace pvx::test
