// Kamailio as registrar and record-routing proxy on 127.0.0.1:5060, with digest authorisation.
// Every user has the same password. Needs a private_network.
#pragma once

#include "tests/system/support/process.h"

namespace pvx::test {

class kamailio {
public:
    static constexpr const char* address = "127.0.0.1:5060";
    static constexpr const char* password = "secret";

    /// The switches are those that peers/kamailio.cfg lists, such as "AUTH_INDIALOG".
    explicit kamailio(const arguments& switches = {});

    /// A line "SIP> METHOD from=USER cseq=N" for each request and "SIP< STATUS METHOD" for each
    /// answer that passed.
    std::string log() const { return process_.output(); }
    [[nodiscard]] ::testing::AssertionResult await_log(std::string_view part) const
    {
        return process_.await_output(part);
    }

private:
    temp_root root_{temp_root::use::for_other_processes};
    process process_;
};

} // namespace pvx::test
