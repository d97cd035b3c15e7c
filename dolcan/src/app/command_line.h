// The command line: switches go into the settings, texts into the start-up record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pvx::dolcan {

/// What the command line says about servers, the account and the lines, as it was typed.
struct app_config {
    using text = std::optional<std::string>;

    struct number {
        text user_id;
        std::string display_name;
        std::string login;
        std::string password;
    };

    text server;
    text domain;
    text proxy;
    text stun_server;
    text outbound_proxy;
    text portfwd;
    text local_port;
    std::array<number, 4> numbers;
    text ui; // "%d" in these two stands for the line's index
    text mg;
    text forward_number;
    text forward_type;
    text register_expiry;
    text subscribe_expiry;
    text mwi;
    text user_agent;

    text relay_servers; // host[:port], joined by commas
    std::uint32_t relay_port = 0;
    text relay_user;
    text relay_password;
    bool relay_encrypt = false;
};

/// Applies the options from left to right. Unknown ones are reported and skipped.
app_config parse_cmd(std::span<char*> arguments);

} // namespace pvx::dolcan
