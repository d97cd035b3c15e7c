#include "sim/gateway/rtp_stream.h"

#include <gmock/gmock.h>

namespace pvx::sim {
namespace {

constexpr law codec = law::alaw;

bytes packet_of(const frame& sound)
{
    bytes codes;
    for (const std::int16_t sample : sound)
        codes.push_back(compress(codec, sample));
    return codes;
}

/// The key tones that the far end hears of "908*" when the packets of some frames wait and go
/// with the one that follows them.
std::string tones_heard(int first_late, int frames_late)
{
    dtmf_tones pressed;
    dtmf_tones heard;
    voice_queue queue;
    pressed.queue("908*");
    std::vector<bytes> waiting;
    std::string digits;
    for (int tick = 0; tick < 50; ++tick) {
        frame sound{};
        pressed.play_over(sound);
        waiting.push_back(packet_of(sound));
        if (tick < first_late || tick >= first_late + frames_late) {
            for (const bytes& packet : waiting)
                queue.add(codec, packet);
            waiting.clear();
        }
        digits += heard.listen(queue.next());
    }
    return digits;
}

TEST(VoiceQueue, KeepsEveryKeysToneWholeThroughLatePackets)
{
    // A tone lasts five frames and a pause three: the lateness falls on every frame of them.
    for (const int frames_late : {1, 2})
        for (int first_late = 1; first_late < 34; ++first_late)
            EXPECT_EQ(tones_heard(first_late, frames_late), "908*")
                << frames_late << " frames late from frame " << first_late;
}

TEST(VoiceQueue, FallsSilentSoonAfterTheFarEndStops)
{
    frame tone{};
    tone.fill(1000);
    voice_queue queue;
    EXPECT_EQ(queue.next(), frame{});
    for (int packet = 0; packet < 3; ++packet)
        queue.add(codec, packet_of(tone));

    std::vector<bool> heard;
    for (int tick = 0; tick < 6; ++tick)
        heard.push_back(queue.next() != frame{});
    EXPECT_THAT(heard, testing::ElementsAre(true, true, true, true, false, false));
}

} // namespace
} // namespace pvx::sim
