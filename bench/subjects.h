// The user agents under measurement, behind one face. Each has the number 100 at 127.0.0.1:5100,
// registers with the driver at port 5060, and writes its log to /dev/null.
#pragma once

#include "tests/system/support/process.h"
#include "tests/system/support/sip_driver.h"

#include <memory>

namespace pvx::bench {

constexpr std::uint16_t subject_port = 5100;

class subject {
public:
    virtual ~subject() = default;

    virtual const test::process& program() const = 0;

    /// Called once the first REGISTER has been answered.
    virtual void await_ready(test::sip_driver& driver) = 0;

    // What a user would do around a call.
    virtual void answer() {}
    virtual void finish() {}
};

std::unique_ptr<subject> start_dolcan();
std::unique_ptr<subject> start_dolcan_with_18_accounts();
std::unique_ptr<subject> start_baresip();

/// The files of which baresip is made here, without the libraries that they need.
test::arguments baresip_files();

} // namespace pvx::bench
