// The media gateway of pvxsim, for tests: its sessions, its microphone and its earpiece.
//
//     alice.speak(600);
//     EXPECT_TRUE(bob.hears({600}));
#pragma once

#include "sim/base/control.h"
#include "tests/system/support/process.h"

#include <gtest/gtest.h>

namespace pvx::test {

/// Pure tones in Hz, rising. Multiples of 20 from 200 to 3400 are told apart; none is silence.
using tones = std::vector<int>;

/// The tones in a 16-bit WAV file at a path of this machine, which may still be growing: in all of
/// it, or in its last stretch. A file that is missing or too short has none. One whose header is
/// not written yet is taken for mono at 8000 Hz, the rate of every codec of our phone.
tones tones_in_wav(const std::string& file, std::optional<milliseconds> last = {});

/// A gateway that runs beneath the root, whoever started it.
class gateway_probe {
public:
    explicit gateway_probe(const temp_root& root) : root_(root) {}

    /// Everything that it reports; empty when it does not answer.
    sim::report state() const;

    /// Connections over which more was asked than the gateway's description; -1 without an answer.
    int sessions() const;

    /// One text for each: "off|on|conference ulaw|alaw|none LOCAL:PORT REMOTE:PORT".
    std::vector<std::string> channels() const { return state().all("channel"); }

    /// The keys that the far ends have sent, as RFC 2833 events and as sound.
    std::string event_digits() const { return state()["event_digits"]; }
    std::string tone_digits() const { return state()["tone_digits"]; }

    /// Sounds a tone into the microphone from now on, across calls and restarts; 0 is silence.
    void speak(int frequency) const;

    /// What the earpiece plays during the next 0.4 s; nothing at all when the gateway does not run.
    std::optional<tones> heard() const;

    /// Waits until the earpiece plays just these tones.
    ::testing::AssertionResult hears(const tones& expected, duration limit = patience) const;

protected:
    const temp_root& root_;
};

/// A gateway on its own, listening at /tmp/mg0 or the given paths once it is constructed.
class gateway_standin : public gateway_probe {
public:
    explicit gateway_standin(const temp_root& root, arguments paths = {});

    pid_t pid() const { return process_ ? process_->pid() : -1; }

    /// Ends it with SIGKILL, and waits for that.
    void kill() { process_.reset(); }

    /// Kills it, unless that was done, and starts it again.
    void restart();

private:
    arguments paths_;
    std::optional<process> process_;
};

} // namespace pvx::test
