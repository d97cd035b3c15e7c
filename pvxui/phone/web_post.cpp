#include "phone/web_post.h"

#include "browser/http/form.h"
#include "browser/http/url.h"
#include "common/console.h"
#include "common/paths.h"
#include "common/socket.h"

namespace pvx::ui {
namespace {

constexpr seconds time_limit = 5s;
constexpr std::size_t max_answer_length = 1024;

std::optional<std::string> read_answer(int sock, instant deadline)
{
    std::string answer;
    std::array<std::uint8_t, 256> chunk;
    while (monotonic_now() < deadline && wait_ready(sock, POLLIN, deadline)) {
        const auto received = receive_from(sock, chunk);
        if (!received || received->empty())
            return answer;
        answer += as_text(*received).substr(0, max_answer_length - answer.size());
    }
    return std::nullopt;
}

std::nullopt_t failure(std::string_view what)
{
    print_error("%s error!\n", what);
    return std::nullopt;
}

} // namespace

std::optional<std::string> post_form(std::string_view path, std::string_view form)
{
    const instant deadline = monotonic_now() + time_limit;
    const ipv4_endpoint server{ipv4_loopback, platform_http_port(local_web_host, local_web_port)};
    const std::string request =
        format("POST %s HTTP/1.0\r\nContent-type: %s\r\nContent-length: %d\r\n\r\n%s\r\n\r\n", path,
               form_content_type, form.size(), form);

    const unique_fd sock = open_socket(AF_INET, SOCK_STREAM);
    if (!sock)
        return failure("Create Socket");
    if (!connect_socket(sock.get(), server, time_limit))
        return failure("Connect");
    if (!send_all(sock.get(), as_bytes(request), deadline))
        return failure("Write");
    auto answer = read_answer(sock.get(), deadline);
    return answer ? std::move(answer) : failure("Read");
}

} // namespace pvx::ui
