// The fixture of pvxui's scenario tests. A test may end in mid-call: the call is then ended, and
// the test fails unless the phone is back at its idle screen with nothing left over.
#pragma once

#include "tests/scenario/pvxui/support/rig.h"

#include <gmock/gmock.h>

namespace pvx::test {

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

/// The driver's numbers.
namespace tones {
constexpr std::uint32_t silence = 0, dial = 1, ring_back = 2, busy = 3, indication = 5;
}

class UiScenario : public testing::Test, public pvxui_rig {
protected:
    using pvxui_rig::pvxui_rig;

    void TearDown() override
    {
        if (running()) {
            EXPECT_THAT(wind_down(), IsEmpty());
        }
    }

    /// What the DSP plays just now.
    std::uint32_t tone() { return devices.dsp.last(dsp_request::tone).value_or(tones::silence); }

    bool on_speaker() { return devices.dsp.last(dsp_request::port) == 1U; }

    /// The screen that the idle phone draws next.
    std::string next_screen()
    {
        clock.advance(1s);
        return display.text();
    }

    /// Types into the input field and ends with Enter, which the keypad server reports as a text.
    void type_and_enter(std::string_view keys)
    {
        press(keys);
        enter(keys);
    }
};

} // namespace pvx::test
