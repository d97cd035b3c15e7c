/*
 * Controls and observes a gateway process beneath a root. Its state comes as a report that it
 * gives when asked; sound passes through two files, the microphone's, which speak() fills, and the
 * earpiece's, which heard() collects. Earpiece samples and WAV recordings both end in tones_in(),
 * which measures the amplitude at every multiple of 20 Hz in the telephone band and keeps the
 * peaks. gateway_standin adds the process itself and does not return from a start until the
 * gateway answers or the wait runs out.
 */
#include "tests/system/support/gateway_standin.h"

#include "common/text.h"
#include "sim/base/root.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <spandsp.h>

namespace pvx::test {
namespace {

constexpr int sample_rate = 8000;
constexpr int resolution_hz = 20;
constexpr double spoken_amplitude = 8000;
constexpr double faintest_amplitude = 300;
constexpr milliseconds listening_time = 400ms;

// Some recorders write the header only when they close the file, and leave zeros in its place.
constexpr std::size_t unwritten_header = 44;

// Keeps the first channel of each frame: with two channels it reads 2 bytes and skips 2. An
// incomplete frame at the end is dropped.
std::vector<std::int16_t> samples_of(byte_view raw, int channels = 1)
{
    std::vector<std::int16_t> samples;
    for (byte_reader in(raw); std::ssize(in.rest()) >= 2 * channels; in.skip(2 * (channels - 1)))
        samples.push_back(static_cast<std::int16_t>(in.le16()));
    return samples;
}

/// The mean over short blocks, which a gap in the sound does not upset.
double amplitude_at(int frequency, std::span<const std::int16_t> samples, int rate)
{
    // A block lasts 1/20 s, 400 samples at 8000 Hz, which holds whole periods of every multiple of
    // 20 Hz. A steady tone on that grid therefore hardly shows at the other frequencies.
    const int block = rate / resolution_hz;
    goertzel_descriptor_t filter;
    // spandsp reckons with 8000 samples a second, so other rates need a scaled frequency: 1000 Hz
    // at a rate of 16000 is passed as 500.
    make_goertzel_descriptor(&filter, static_cast<float>(1.0 * frequency * sample_rate / rate),
                             block);
    double sum = 0;
    int blocks = 0;
    for (; std::ssize(samples) >= block; samples = samples.subspan(block), ++blocks) {
        goertzel_state_t state;
        goertzel_init(&state, &filter);
        goertzel_update(&state, samples.data(), block);
        // Rounding can leave a result just below zero, whose root would be NaN and spoil the sum.
        sum += std::sqrt(2.0 * std::max(goertzel_result(&state), 0.0F)) / block;
    }
    return blocks ? sum / blocks : 0;
}

tones tones_in(std::span<const std::int16_t> samples, int rate)
{
    std::map<int, double> spectrum;
    double threshold = faintest_amplitude;
    for (int frequency = 200; frequency <= 3400; frequency += resolution_hz) {
        spectrum[frequency] = amplitude_at(frequency, samples, rate);
        // A peak must exceed a tenth of the strongest amplitude: beside one of 8000, anything up
        // to 800 is ignored.
        threshold = std::max(threshold, spectrum[frequency] / 10);
    }

    tones found;
    // Looking up 180 and 3420 creates entries of zero, so the two ends of the band can be peaks as
    // well.
    for (int frequency = 200; frequency <= 3400; frequency += resolution_hz)
        if (spectrum[frequency] > std::max({threshold, spectrum[frequency - resolution_hz],
                                            spectrum[frequency + resolution_hz]}))
            found.push_back(frequency);
    return found;
}

} // namespace

tones tones_in_wav(const std::string& file, std::optional<milliseconds> last)
{
    const unique_fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    const std::string content = read_all(fd.get()).value_or("");
    byte_reader in(as_bytes(content));
    int channels = 1;
    int rate = sample_rate;
    if (!content.starts_with("RIFF")) {
        in.skip(unwritten_header);
    } else {
        in.skip(12); // "RIFF", a length, "WAVE"
        for (std::string_view chunk; in.ok() && (chunk = as_text(in.take(4))) != "data";) {
            byte_reader body(in.take(in.le32()));
            if (chunk == "fmt ") {
                body.skip(2);
                channels = body.le16();
                rate = static_cast<int>(body.le32());
            }
        }
        in.skip(4); // the length, which is only written when the file is closed
    }

    const auto samples = samples_of(in.rest(), channels);
    // 400 ms at 8000 Hz want 3200 samples. A recording shorter than the stretch asked for yields
    // no tones.
    const std::size_t wanted = last ? last->count() * rate / 1000 : samples.size();
    return wanted > samples.size() ? tones() : tones_in(std::span(samples).last(wanted), rate);
}

sim::report gateway_probe::state() const
{
    const sim::scoped_root scope(root_.path());
    return sim::ask("gateway").value_or(sim::report());
}

int gateway_probe::sessions() const
{
    // The -1 keeps a silent gateway apart from an idle one, so a wait for 0 sessions does not
    // succeed because the gateway has died.
    const std::string count = state()["sessions"];
    return count.empty() ? -1 : to_int(count);
}

void gateway_probe::speak(int frequency) const
{
    // A whole number of Hz completes its periods within one second, so the end joins the beginning
    // smoothly when the sound is repeated.
    byte_writer one_second;
    for (int at = 0; at < sample_rate; ++at) {
        const double phase = 2 * std::numbers::pi * frequency * at / sample_rate;
        one_second.le16(static_cast<std::int16_t>(spoken_amplitude * std::sin(phase)));
    }
    const sim::scoped_root scope(root_.path());
    sim::put_file(sim::microphone_path, as_text(one_second.view()));
}

std::optional<tones> gateway_probe::heard() const
{
    const sim::scoped_root scope(root_.path());
    sim::put_file(sim::earpiece_path, "");

    // 0.4 s of 16-bit samples are 6400 bytes; the wait for them may take up to 4 s.
    const std::size_t wanted = 2 * listening_time.count() * sample_rate / 1000;
    std::string raw;
    const bool played = wait_until(
        [&] { return (raw = read_file(sim::earpiece_path).value_or("")).size() >= wanted; },
        10 * listening_time);
    remove_file(sim::earpiece_path);
    if (!played)
        return std::nullopt;
    return tones_in(samples_of(as_bytes(raw)), sample_rate);
}

::testing::AssertionResult gateway_probe::hears(const tones& expected, duration limit) const
{
    // An empty optional equals no list, so even a wait for silence, {}, fails unless the earpiece
    // really plays.
    std::optional<tones> last;
    if (wait_until([&] { return (last = heard()) == expected; }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the earpiece plays " << ::testing::PrintToString(last) << "; the gateway says\n"
           << state().text();
}

gateway_standin::gateway_standin(const temp_root& root, arguments paths)
    : gateway_probe(root), paths_(std::move(paths))
{
    restart();
}

void gateway_standin::restart()
{
    arguments command{built_program("pvxsim"), "gateway"};
    command.insert(command.end(), paths_.begin(), paths_.end());
    // emplace() destroys the old process before it starts the new one, so the two never compete
    // for the same paths.
    process_.emplace(root_, command);
    EXPECT_TRUE(wait_until([this] { return sessions() >= 0; }))
        << "the gateway does not answer; it printed\n"
        << process_->output_tail();
}

} // namespace pvx::test
