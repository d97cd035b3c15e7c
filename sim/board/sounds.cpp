/*
 * Writes sound files that hold one key tone apiece, and recognises those tones again when they are
 * played. The two halves must agree on the keys: star stands for the dot, A for the alarms and B
 * for music.
 */
#include "sim/board/sounds.h"

#include "common/format.h"
#include "sim/base/root.h"

#include <map>

namespace pvx::sim {
namespace {

void install_sound(std::string_view name, char key)
{
    const std::string path = format("/usr/au/%s.au", name);
    if (file_status(path))
        return;
    dtmf_tones generator;
    generator.queue({&key, 1});
    bytes content;
    for (auto length = 0ms; length < 240ms; length += frame_time) {
        frame sound{};
        generator.play_over(sound);
        for (const std::int16_t sample : sound)
            content.push_back(compress(law::ulaw, sample));
    }
    put_file(path, as_text(content));
}

} // namespace

void install_sounds()
{
    for (char digit = '0'; digit <= '9'; ++digit)
        install_sound(std::string("digit/") + digit, digit);
    install_sound("digit/dot", '*');
    for (const char* ring : {"alarm", "alarm1", "alarm2", "alarm3"})
        install_sound(ring, 'A');
    install_sound("music", 'B');
}

std::string sound_recogniser::listen(byte_view sound)
{
    static const std::map<char, const char*> names{{'*', "."}, {'A', "alarm"}, {'B', "music"}};
    std::string heard;
    for (const std::uint8_t code : sound) {
        // Sound may come in pieces of any length: samples gather across calls, and the detector is
        // asked when a frame is full. An unfinished frame waits for the next call.
        gathered_.at(count_++) = expand(law::ulaw, code);
        count_ %= frame_samples;
        for (const char key : count_ == 0 ? detector_.listen(gathered_) : "")
            heard += names.contains(key) ? names.at(key) : std::string{key};
    }
    return heard;
}

} // namespace pvx::sim
