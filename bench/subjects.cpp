/*
 * Wraps dolcan and baresip as subjects that the measurements can start, wait for and lead through
 * a call. A start function writes the configuration and launches the process while it builds the
 * object, so the process runs as soon as the function returns. dolcan has to be told to answer and
 * hang up, and its state is awaited around each step; baresip answers by itself and keeps the
 * empty defaults. Both sides of the comparison use the same number and ports, which the
 * configurations below must keep in step with the driver.
 */
#include "bench/subjects.h"

#include "common/format.h"
#include "tests/system/support/dolcan_phone.h"

#include <stdexcept>

namespace pvx::bench {
namespace {

using namespace pvx::test;

constexpr std::string_view baresip_module_folder = "/usr/lib/baresip/modules";

// Turns a failed test assertion into an exception, since the benchmark has no test around it to
// report one.
void require(const testing::AssertionResult& result)
{
    if (!result)
        throw std::runtime_error(result.message());
}

class dolcan_subject : public subject {
public:
    dolcan_subject(const phone_options& how, int accounts)
        : phone_("100", subject_port, how), accounts_(accounts)
    {
    }

    const process& program() const override { return phone_.program; }

    void await_ready(sip_driver& driver) override
    {
        // The driver has already taken the first REGISTER when this is called, so counting starts
        // at 1: 18 accounts leave 17 to await, and a single account leaves none.
        for (int registered = 1; registered < accounts_; ++registered)
            driver.await_request("REGISTER");
        require(phone_.await_ready());
    }

    void answer() override
    {
        // The state is awaited before the command is sent, so that the command does not overtake
        // the call.
        require(phone_.await("rg"));
        phone_.send("hd");
    }

    void finish() override
    {
        phone_.send("hu");
        // Waiting here lets the next call begin with the phone at rest.
        require(phone_.await("idle"));
    }

private:
    dolcan_phone phone_;
    int accounts_;
};

class baresip_subject : public subject {
public:
    const process& program() const override { return program_; }
    void await_ready(sip_driver&) override {}

private:
    arguments configure() const
    {
        root_.write("/config",
                    format("poll_method epoll\nsip_listen 127.0.0.1:%d\n"
                           "net_interface 127.0.0.1\ndns_server 127.0.0.1:53\n"
                           "audio_source ausine,440\nausrc_srate 48000\nausrc_channels 2\n"
                           "module_path %s\nmodule g711.so\nmodule ausine.so\n"
                           "module_app account.so\nmodule_app menu.so\n",
                           subject_port, baresip_module_folder));
        // The user 100 and the port 5060 must match what the driver calls and where it listens.
        // answermode=auto stands in for answer().
        root_.write("/accounts",
                    "<sip:100@127.0.0.1:5060;transport=udp>;auth_pass=secret;regint=600;"
                    "answermode=auto;audio_codecs=PCMU/8000/1,PCMA/8000/1\n");
        return {"baresip", "-4", "-f", root_.path()};
    }

    // Must stay above program_, whose initializer calls configure() and writes its files into this
    // folder.
    temp_root root_{temp_root::use::for_other_processes};
    process program_{root_, configure(), {}, process::logging::discarded};
};

} // namespace

std::unique_ptr<subject> start_dolcan()
{
    return std::make_unique<dolcan_subject>(phone_options{.log = process::logging::discarded}, 1);
}

std::unique_ptr<subject> start_dolcan_with_18_accounts()
{
    constexpr int accounts = 18;
    std::string store =
        format("SIP_REGISTRAR=127.0.0.1\nSIP_GROUP_NUM=1\nSIP_LOCAL_PORT=%d\n", subject_port);
    // Slot 0 gets 100 + 18 - 1 - 0 = 117 and slot 17 gets 100, so a search through the slots in
    // order has to pass all the others first.
    for (int slot = 0; slot < accounts; ++slot) // the number that is called comes last
        store += format("SIP_CONTACT%d_GROUP=0\nSIP_CONTACT%d_DIAL_DIGITS=%d\n", slot, slot,
                        100 + accounts - 1 - slot);
    return std::make_unique<dolcan_subject>(phone_options{.options = {"--syscfg", "--mul-svr"},
                                                          .syscfg = store,
                                                          .own_account = true,
                                                          .log = process::logging::discarded},
                                            accounts);
}

std::unique_ptr<subject> start_baresip()
{
    return std::make_unique<baresip_subject>();
}

// Names the same four modules that configure() loads, so the code size covers what the measured
// process runs. A change to one list belongs in the other.
arguments baresip_files()
{
    arguments files{"/usr/bin/baresip"};
    for (const char* module : {"g711", "ausine", "account", "menu"})
        files.push_back(format("%s/%s.so", baresip_module_folder, module));
    return files;
}

} // namespace pvx::bench
