#include "sim/base/control.h"

#include "common/format.h"
#include "sim/base/root.h"

namespace pvx::sim {
namespace {

constexpr std::size_t max_message = 65536;

std::string control_path(std::string_view name)
{
    return format("/run/sim/%s", name);
}

} // namespace

report& report::add(std::string_view name, std::string_view value)
{
    text_ += format("%s=%s\n", name, blank_controls(value));
    return *this;
}

report& report::add(std::string_view name, std::int64_t value)
{
    return add(name, std::to_string(value));
}

std::vector<std::string> report::all(std::string_view name) const
{
    std::vector<std::string> values;
    for (const std::string_view line : words(text_, "\n"))
        if (const auto pair = split_once(line, '='); pair.before == name)
            values.emplace_back(pair.after);
    return values;
}

std::string report::operator[](std::string_view name) const
{
    const auto values = all(name);
    return values.empty() ? "" : values.front();
}

control_server::control_server(event_loop& loop, std::string_view name, handler obey)
    : loop_(loop), listener_(listen_at(control_path(name), SOCK_SEQPACKET)), obey_(std::move(obey))
{
    loop_.accept_from(listener_, [this](unique_fd connection) {
        const auto client = clients_.insert(clients_.end(), std::move(connection));
        loop_.watch(client->get(), [this, client] { serve(client); });
        serve(client); // at once if possible, which keeps commands in their order
    });
}

void control_server::serve(std::list<unique_fd>::iterator client)
{
    bytes buffer(max_message);
    const auto command = receive_from(client->get(), buffer);
    if (!command && errno == EAGAIN)
        return;
    if (command && !command->empty()) {
        const auto parts = split_once(trim(as_text(*command)), ' ');
        send_to(client->get(), as_bytes(obey_(parts.before, parts.after).text()));
    }
    loop_.close(*client);
    clients_.erase(client);
}

std::optional<report> ask(std::string_view name, std::string_view command, duration patience)
{
    const auto address = socket_address::for_path(control_path(name));
    const unique_fd server = open_socket(AF_UNIX, SOCK_SEQPACKET);
    if (!address || !connect_socket(server.get(), *address) ||
        send_to(server.get(), as_bytes(format("%s\n", command))) < 0 ||
        !wait_ready(server.get(), POLLIN, monotonic_now() + patience))
        return std::nullopt;

    bytes buffer(max_message);
    const auto answer = receive_from(server.get(), buffer);
    if (!answer || answer->empty())
        return std::nullopt;
    return report(std::string(as_text(*answer)));
}

} // namespace pvx::sim
