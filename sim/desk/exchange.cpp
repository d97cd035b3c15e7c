/*
 * Passes SIP messages between phones on one machine over a single UDP socket. A REGISTER request
 * stores the sender's port under its number, and later requests for that number go to that port.
 * No call is remembered: the way back travels inside each forwarded request, in a Via line that
 * the answer brings back and that is taken off again. A phone must therefore have registered
 * before it can be called.
 */
#include "sim/desk/exchange.h"

#include "common/format.h"
#include "sim/base/event_loop.h"
#include "sim/base/root.h"

namespace pvx::sim {
namespace {

/// The header lines of that name, each with its line end.
std::string headers(std::string_view message, std::string_view name)
{
    std::string found;
    // Repeated headers are kept in their order, which matters for Via, where an answer must carry
    // the whole list back. Without an empty line the whole message counts as the head.
    for (const std::string_view line : words(message.substr(0, message.find("\r\n\r\n")), "\r\n"))
        if (iequals(split_once(line, ':').before, name))
            found += format("%s\r\n", line);
    return found;
}

/// The text between two marks; empty when the first is missing.
std::string_view between(std::string_view text, std::string_view start, char end)
{
    const auto at = text.find(start);
    return at == std::string_view::npos ? ""
                                        : split_once(text.substr(at + start.size()), end).before;
}

class exchange {
public:
    explicit exchange(std::uint16_t port)
        : own_via_(format("Via: SIP/2.0/UDP 127.0.0.1:%d;branch=z9hG4bK-", port))
    {
        if (!bind_socket(socket_.get(), ipv4_endpoint{ipv4_loopback, port}))
            fail(format("listen on UDP port %d", port));
    }

    int fd() const { return socket_.get(); }

    void serve()
    {
        bytes buffer(65536);
        socket_address source;
        const auto datagram = receive_from(fd(), buffer, &source);
        const std::string_view message = datagram ? as_text(*datagram) : "";
        if (message.starts_with("SIP/2.0 "))
            pass_answer(std::string(message));
        else if (contains(message, " SIP/2.0\r\n"))
            take_request(message, source.ipv4().value_or(ipv4_endpoint()).port);
    }

private:
    void take_request(std::string_view request, std::uint16_t sender)
    {
        // The first line keeps its carriage return, so joining it with a bare line feed below
        // restores the line end.
        const auto [first_line, rest, found] = split_once(request, '\n');
        if (request.starts_with("REGISTER ")) {
            ports_[std::string(between(headers(request, "To"), "sip:", '@'))] = sender;
            return answer(request, "200 OK", sender,
                          headers(request, "Contact") + headers(request, "Expires"));
        }

        // Our branch is the same for all requests of one transaction, and tells the way back.
        const auto callee = ports_.find(between(first_line, "sip:", '@'));
        // From port 5162 with a hash of 1a2b, the added line ends in "z9hG4bK-5162-1a2b";
        // pass_answer reads the 5162 up to the dash.
        const std::size_t transaction = std::hash<std::string>()(headers(request, "Via"));
        // SIP gives an ACK no answer, so one for an unknown number is dropped.
        if (callee != ports_.end())
            send(format("%s\n%s%d-%x\r\n%s", first_line, own_via_, sender, transaction, rest),
                 callee->second);
        else if (!request.starts_with("ACK "))
            answer(request, "404 Not Found", sender);
    }

    void pass_answer(std::string answer)
    {
        const auto caller = parse_port(between(answer, own_via_, '-'));
        // An answer without our Via, or without a usable port in it, names no phone to send to.
        if (!caller || *caller == 0)
            return;
        const auto start = answer.find(own_via_);
        answer.erase(start, answer.find('\n', start) + 1 - start);
        send(answer, *caller);
    }

    void answer(std::string_view request, std::string_view status, std::uint16_t port,
                std::string_view more_headers = "")
    {
        // The line end is trimmed so that a tag can still join the To line; an answer needs one,
        // and a tag that is already there stays.
        const std::string to(trim(headers(request, "To")));
        send(format("SIP/2.0 %s\r\n%s%s%s%s\r\n%s%s%sContent-Length: 0\r\n\r\n", status,
                    headers(request, "Via"), headers(request, "From"), to,
                    contains(to, ";tag=") ? "" : ";tag=exchange", headers(request, "Call-ID"),
                    headers(request, "CSeq"), more_headers),
             port);
    }

    void send(std::string_view message, std::uint16_t port) const
    {
        send_to(fd(), as_bytes(message), ipv4_endpoint{ipv4_loopback, port});
    }

    unique_fd socket_ = open_socket(AF_INET, SOCK_DGRAM);
    std::string own_via_;
    std::map<std::string, std::uint16_t, std::less<>> ports_; // of the phones, by number
};

} // namespace

int run_exchange(std::uint16_t port)
{
    event_loop loop;
    exchange server(port);
    loop.watch(server.fd(), [&] { server.serve(); });
    loop.run();
    return 0;
}

} // namespace pvx::sim
