// The fixture of dolcan's scenario tests. A test may end in mid-call: the peer then hangs up, and
// the test fails if the phone has not let go of everything once the protocol's timers have run out.
#pragma once

#include "tests/scenario/dolcan/support/rig.h"

#include <gmock/gmock.h>

namespace pvx::test {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

class Scenario : public testing::Test, public dolcan_rig {
protected:
    void TearDown() override
    {
        if (running()) {
            EXPECT_THAT(wind_down(), IsEmpty()) << "left over after this:\n" << peer.traffic();
        }
    }
};

} // namespace pvx::test
