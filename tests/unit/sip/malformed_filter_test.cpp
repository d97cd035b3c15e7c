/*
 * Feeds whole datagrams to the parser and then asks request_fault whether the declared body length
 * is acceptable, getting either nothing or a status of 400. It receives the raw datagram along
 * with the parsed event.
 */
#include "sip/malformed_filter.h"

#include "sipstack/message.h"

#include <gtest/gtest.h>

namespace pvx::dolcan {
namespace {

/// A MESSAGE whose head is written with the given line end, followed by the rest.
std::string message_with(std::string_view end, std::string_view rest)
{
    std::string text;
    for (const char* line : {"MESSAGE sip:101@a SIP/2.0", "Via: SIP/2.0/UDP b;branch=z9hG4bK1",
                             "From: <sip:2@b>;tag=1", "To: <sip:101@a>", "Call-ID: c@b",
                             "CSeq: 7 MESSAGE", "Content-Type: text/plain"})
        text.append(line).append(end);
    return text.append(rest);
}

TEST(MalformedFilter, DeclaredLengthMustBeOneNumberThatTheBodyFills)
{
    // A body longer than declared passes, a shorter one does not. The short name "l", a folded
    // value and bare line feeds must be recognised, or a wrong length could slip by in those
    // forms. Repeating the field is refused even when both values agree.
    const struct {
        std::string datagram;
        std::optional<int> fault;
    } cases[] = {
        {message_with("\r\n", "Content-Length: 5\r\n\r\nhello"), std::nullopt},
        {message_with("\r\n", "Content-Length: 3\r\n\r\nhello"), std::nullopt},
        {message_with("\r\n", "\r\nhello"), std::nullopt},
        {message_with("\n", "l: 5\n\nhello"), std::nullopt},
        {"\r\n" + message_with("\r\n", "Content-Length:\r\n 5\r\n\r\nhello"), std::nullopt},
        {message_with("\r\n", "Content-Length: 6\r\n\r\nhello"), 400},
        {message_with("\n", "l: 6\n\nhello"), 400},
        {message_with("\r\n", "Content-Length:\r\n 6\r\n\r\nhello"), 400},
        {message_with("\r\n", "Content-Length: 5\r\n"), 400}, // no empty line, so no body
        {message_with("\r\n", "Content-Length: +5\r\n\r\nhello"), 400},
        {message_with("\r\n", "Content-Length: 5\r\nl: 5\r\n\r\nhello"), 400},
        {message_with("\r\n", "Content-Length: 99999999999999999999\r\n\r\nhello"), 400},
    };
    for (const auto& [datagram, fault] : cases) {
        const event_ptr event = message_parse_event(datagram);
        // Faulty datagrams must parse too, so that the refusal comes from request_fault; stopping
        // here also protects the dereference below.
        ASSERT_TRUE(event) << datagram;
        EXPECT_EQ(request_fault(datagram, *event->sip), fault) << datagram;
    }
}

} // namespace
} // namespace pvx::dolcan
