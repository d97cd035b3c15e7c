#include "phone/audio/announcer.h"

#include "common/console.h"
#include "common/files.h"
#include "phone/audio/sounds.h"
#include "runtime/log.h"

#include <array>
#include <cstring>
#include <sched.h>

namespace pvx::ui {
namespace {

constexpr std::uint32_t stream_request = 0x40045609;
constexpr std::uint32_t stream_start = 0x10028;
constexpr std::uint32_t stream_stop = 0xFF0000;

constexpr std::size_t max_digits = 127;
constexpr auto stream_start_time = 200ms;
constexpr auto batch_interval = 40ms;
constexpr int frames_per_batch = 8;
constexpr auto frame_interval = batch_interval / frames_per_batch;
constexpr int real_time_priority = 80;

constexpr std::size_t frame_header_size = 6;
constexpr std::uint8_t words_per_frame = 20;
constexpr std::size_t bytes_per_frame = 2 * words_per_frame;
constexpr std::uint8_t ulaw_silence = 0xFF;

using frame = std::array<std::uint8_t, 128>;

/// Allocates nothing, which is why no byte_writer is used.
frame make_frame(std::uint16_t frames_before, byte_view sound)
{
    const auto low = [](unsigned value) { return static_cast<std::uint8_t>(value); };
    const unsigned time_stamp = (frames_before + 1U) * words_per_frame;

    frame out{1, 0, words_per_frame, low(frames_before), low(time_stamp), low(time_stamp >> 8)};
    for (std::size_t i = 0; i < bytes_per_frame; ++i) // the bytes of each word change places
        out[frame_header_size + (i ^ 1)] = i < sound.size() ? sound[i] : ulaw_silence;
    return out;
}

} // namespace

announcer::announcer(std::function<void()> on_end)
    : pace_([this] { return itimer_dsp_play_ring(); }, std::move(on_end))
{
}

bool announcer::start(std::string_view text)
{
    stop();
    stream_ = device::open("/dev/vpdsp", O_RDWR);
    if (!stream_ || !stream_.request_put(stream_request, byte_writer().le32(stream_start).view()))
        logsyserr();
    if (!stream_)
        return false;

    text = text.substr(0, max_digits);
    print("audio->digit.digit_buf = [%s] \n ", text);
    for (const char character : text) {
        if (!load_digit(character)) {
            dlog("load digit failed!");
            break;
        }
    }
    if (playlist_.empty())
        return false;

    sleep_for(stream_start_time);
    itimer_dsp_play_ring(); // before the timer starts, so that the two cannot meet
    start_itimer(pace_, batch_interval, batch_interval);
    return true;
}

void announcer::stop()
{
    if (!announcing())
        return;
    stop_itimer(pace_);
    if (const int error = std::exchange(write_error_, 0))
        print_error("write dsp: %s\n", std::strerror(error));

    stream_.request_put(stream_request, byte_writer().le32(stream_stop).view());
    stream_ = {};
    playlist_.clear();
    sounds_.clear();
    position_ = 0;
}

bool announcer::load_digit(char character)
{
    dlog("%c", character);
    if (!sounds_.contains(character)) {
        const auto path = digit_file(character);
        if (!path)
            return false;
        auto sound = read_file(*path, max_sound_size);
        if (!sound || sound->empty()) {
            dlog("load file %s failed!", *path);
            return false;
        }
        sounds_[character] = std::move(*sound);
    }
    playlist_.push_back(as_bytes(sounds_[character]));
    return true;
}

/// Sends one batch; false when there is no more to send. Runs in the signal handler.
bool announcer::itimer_dsp_play_ring()
{
    for (int sent = 0; sent < frames_per_batch && dsp_play_ring();)
        ++sent;
    return write_error_ == 0 && position_ < playlist_.size();
}

/// Sends one frame. When the DSP is behind, the same frame goes first next time.
bool announcer::dsp_play_ring()
{
    if (position_ == playlist_.size())
        return false;
    byte_view& rest = playlist_[position_];
    if (stream_.write(make_frame(frames_sent_, rest)) < 0) {
        if (errno != EAGAIN)
            write_error_ = errno;
        return false;
    }
    ++frames_sent_;
    rest = rest.subspan(std::min(rest.size(), bytes_per_frame));
    if (rest.empty())
        ++position_;
    return true;
}

void announcer::play_ring_process()
{
    stop_itimer(pace_);
    const sched_param priority{.sched_priority = real_time_priority};
    if (::sched_setscheduler(0, SCHED_RR, &priority) < 0)
        logsyserr();
    print("play ring process started\n");
    for (;;) {
        dsp_play_ring();
        sleep_for(frame_interval);
    }
}

} // namespace pvx::ui
