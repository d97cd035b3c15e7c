/*
 * Plays the phone's hardware behind sockets that stand at the device paths. Each accepted
 * connection is kept together with the member function that handles its messages; serve reads the
 * messages, hands them to that function and answers those that are not writes. The functions
 * record what they are told in now_, which describe turns into a report and reset clears. Sound
 * that is written goes through one recogniser, so the report can name what is playing. Everything
 * runs on the one event loop.
 */
#include "sim/board/devices.h"

#include "common/format.h"
#include "sim/base/root.h"

#include <unistd.h>

namespace pvx::sim {
namespace {

using kind = device_message::kind;

constexpr std::uint32_t gpio_set = 1;
constexpr std::uint32_t icons_select_group = 82;
constexpr std::uint32_t icons_contrast = 83;

constexpr std::uint32_t dsp_tone = 0x40045601;
constexpr std::uint32_t dsp_key = 0x40045603;
constexpr std::uint32_t dsp_port = 0x40045604;
constexpr std::uint32_t dsp_gain = 0x40045605;
constexpr std::uint32_t dsp_mute = 0x40045607;
constexpr std::uint32_t dsp_stream_start = 0x10028;
constexpr std::uint32_t dsp_key_in_voice_path = 0x200;
constexpr std::string_view dsp_tone_complete = "\xE6";
constexpr auto key_tone_time = 100ms;

constexpr std::uint32_t codec_tone = 110;
constexpr std::uint32_t codec_silence = 111;
constexpr std::uint32_t codec_mute = 14129;
constexpr std::uint32_t codec_key = 14134;
constexpr std::uint32_t codec_port = 24332;

constexpr std::size_t remembered_keys = 64;

struct lamp {
    const char* name;
    std::uint32_t pin;
    std::uint8_t lit;
};

// A lamp is lit when its pin holds exactly this value: the backlight counts as on at 15, not at
// 14. The speaker lamp is listed for two pins with opposite levels. A pin that has not been set
// lights nothing, even where the lit value is 0.
constexpr std::array<lamp, 6> lamps{{
    {"speaker", 7, 0},
    {"hold", 8, 0},
    {"network", 9, 0},
    {"in-use", 30, 0},
    {"backlight", 31, 15},
    {"speaker", 36, 1},
}};

// The byte is an index into the four bytes of settings::icons, and one set bit of the mask is
// enough to show the icon.
struct icon {
    const char* name;
    std::size_t byte;
    std::uint8_t bits;
};

constexpr std::array<icon, 14> icons{{
    {"up", 0, 0x01},
    {"mute", 0, 0x02},
    {"speaker", 0, 0x0C},
    {"message", 0, 0x10},
    {"bell1", 2, 0x08},
    {"bell2", 2, 0x04},
    {"bell3", 2, 0x10},
    {"bell4", 2, 0x20},
    {"handset", 2, 0x40},
    {"service1", 2, 0x80},
    {"service2", 3, 0x01},
    {"service3", 3, 0x02},
    {"service4", 3, 0x04},
    {"down", 3, 0x08},
}};

// Unlisted tones are reported by number: 0x80000001 loses its top bit and gives "dial", while 7
// gives "7".
std::string tone_name(std::uint32_t tone)
{
    static const std::map<std::uint32_t, const char*> names{
        {0, ""}, {1, "dial"}, {2, "ring-back"}, {3, "busy"}, {5, "indication"}};
    tone &= 0x7FFFFFFF; // the top bit plays it within a call
    return names.contains(tone) ? names.at(tone) : std::to_string(tone);
}

// A put brings its argument as four little-endian bytes of data; other messages carry it in the
// value itself.
std::uint32_t argument_of(const device_message& message)
{
    return message.what == kind::put ? byte_reader(message.data).le32() : message.value;
}

} // namespace

// The handler keeps the bare descriptor, so the caller must hold the returned one for as long as
// the loop may call it. A failed read counts as zero bytes and yields no lines.
unique_fd serve_pipe(event_loop& loop, std::string_view path,
                     std::function<void(std::string_view)> on_line)
{
    make_pipe(path);
    unique_fd pipe = open_file(path, O_RDWR | O_NONBLOCK); // as a writer too, it never ends
    loop.watch(pipe.get(), [fd = pipe.get(), take = std::move(on_line)] {
        // A pipe holds no more than this, so no line is ever cut.
        std::string text(65536, '\0');
        text.resize(std::max<ssize_t>(::read(fd, text.data(), text.size()), 0));
        for (const std::string_view line : words(text, "\n"))
            take(line);
    });
    return pipe;
}

devices::devices(event_loop& loop, audio_chip chip) : loop_(loop)
{
    plug_in("/dev/hookflash", &devices::drive_hook);
    plug_in("/dev/gpio", &devices::drive_gpio);
    plug_in("/dev/glcd", &devices::drive_icons);
    // Clears the paths of both chips first, so that a root used before with the other chip does
    // not still show its devices.
    for (const char* path : {"/dev/vpdspctl", "/dev/vpdsp", "/dev/audio"})
        remove_file(path);
    if (chip == audio_chip::dsp) {
        plug_in("/dev/vpdspctl", &devices::drive_dsp);
        plug_in("/dev/vpdsp", &devices::drive_dsp_stream);
    } else {
        plug_in("/dev/audio", &devices::drive_codec);
    }
    listeners_.push_back(
        serve_pipe(loop, "/tmp/mpdctl", std::bind_front(&devices::drive_player, this)));
}

// The handler function also serves as the device's identity, by which send and serve tell devices
// apart. Entries sit in a std::list because the loop's callbacks hold iterators to them, which
// must stay valid while other devices come and go.
void devices::plug_in(std::string_view path, driver drive)
{
    loop_.accept_from(listeners_.emplace_back(listen_at(path, SOCK_SEQPACKET)),
                      [this, drive](unique_fd stream) {
                          watch(opened_.insert(opened_.end(), {{std::move(stream)}, drive}));
                      });
}

void devices::watch(std::list<opened_device>::iterator device)
{
    loop_.watch(device->link.stream.get(), [this, device] { serve(device); });
}

void devices::serve(std::list<opened_device>::iterator device)
{
    // Kept aside because the stream may be closed by the end of the loop, and the loop must still
    // be told which descriptor to forget.
    const int fd = device->link.stream.get();
    while (const auto message = device_link_receive(device->link)) {
        (this->*device->drive)(*message);
        // A write gets no answer here. A get is answered with as many zero bytes as its value asks
        // for, anything else with an empty answer.
        if (message->what != kind::write) {
            // The only thing that is read is the echo filter, which has learnt nothing.
            const bytes zeros(message->what == kind::get ? message->value : 0);
            device_link_answer(device->link, *message, 0, zeros);
        } else if (device->drive == &devices::drive_codec) {
            // The codec sets its writer's pace: it takes more when it has played this.
            loop_.forget(fd);
            // A write of n bytes pauses the device for n / samples_per_ms milliseconds, one byte
            // being one sample. Messages that are still queued wait until then. As serve is the
            // one place that erases entries, and this device is not watched meanwhile, the
            // iterator stays good.
            loop_.after(duration(1ms) * message->data.size() / samples_per_ms,
                        [this, device] { watch(device); });
            return;
        }
    }
    if (!device->link.stream) {
        loop_.forget(fd);
        opened_.erase(device);
    }
}

void devices::send(driver to, std::string_view message) const
{
    for (const opened_device& device : opened_)
        if (device.drive == to)
            send_to(device.link.stream.get(), as_bytes(message));
}

// Sends just the changes: lifting a lifted handset does nothing. A program that opens the device
// later is not told the present position.
void devices::set_hook(bool lifted)
{
    if (std::exchange(lifted_, lifted) != lifted)
        send(&devices::drive_hook, lifted ? "R" : "Q");
}

void devices::drive_gpio(const device_message& message)
{
    byte_reader in(message.data);
    const std::uint32_t pin = in.le32();
    if (message.number == gpio_set)
        now_.pins[pin] = in.u8();
}

// A group has two bytes, and a write replaces both. With group 2 selected, writing 0x80 0x01 fills
// bytes 2 and 3 and so shows service1 and service2; with another group the same write would land
// in bytes 0 and 1.
void devices::drive_icons(const device_message& message)
{
    if (message.number == icons_select_group)
        now_.icon_group = message.value;
    else if (message.number == icons_contrast)
        now_.contrast = message.value;
    else if (message.what == kind::write && message.data.size() == 2)
        std::ranges::copy(message.data, now_.icons.begin() + (now_.icon_group == 2 ? 2 : 0));
}

// For a key the low byte is its code and a higher bit puts it into the voice path. 0x20B is code
// 11, the key 0, within a call: it is recorded, the gateway is told, and two completions follow
// after key_tone_time. A low byte of 0 sounds nothing.
void devices::drive_dsp(const device_message& message)
{
    const std::uint32_t value = argument_of(message);
    if (message.number == dsp_tone) {
        now_.tone = value;
    } else if (message.number == dsp_port) {
        now_.loudspeaker = value == 1;
    } else if (message.number == dsp_gain) {
        now_.gain = value;
    } else if (message.number == dsp_mute) {
        set_mute(value == 1);
    } else if (message.number == dsp_key && (value & 0xFF) != 0) {
        // Each direction in which the tone is played reports its end.
        const bool in_voice_path = value & dsp_key_in_voice_path;
        sound_key(value & 0xFF, in_voice_path);
        for (int directions = in_voice_path ? 2 : 1; directions > 0; --directions)
            loop_.after(key_tone_time, [this] { send(&devices::drive_dsp, dsp_tone_complete); });
    }
}

// The start message empties the announced text, and the frames that follow add to it what the
// recogniser hears, so a report shows the latest announcement so far.
void devices::drive_dsp_stream(const device_message& message)
{
    if (message.what != kind::write) {
        if (argument_of(message) == dsp_stream_start)
            now_.announced.clear();
        return;
    }
    // A frame has a head, and then its sound in words with their bytes exchanged.
    byte_reader in(message.data);
    in.skip(6);
    byte_writer sound;
    // Reading a word as little-endian and writing it as big-endian swaps its two bytes: 34 12
    // becomes 12 34. Twenty words give 40 samples.
    for (int word = 0; word < 20; ++word)
        sound.be16(in.le16());
    now_.announced += recogniser_.listen(sound.view());
}

void devices::drive_codec(const device_message& message)
{
    const std::uint32_t value = argument_of(message);
    if (message.what == kind::write) {
        // Most writes complete no new recognition, so an empty result leaves the last name
        // standing. The deadline moves with every write, and the name drops out of the report 200
        // ms after the last one.
        if (std::string name = recogniser_.listen(message.data); !name.empty())
            now_.playing = std::move(name);
        now_.playing_until = monotonic_now() + 200ms;
    } else if (message.number == codec_tone || message.number == codec_silence) {
        now_.tone = value;
    } else if (message.number == codec_port) {
        now_.loudspeaker = value == 1;
    } else if (message.number == codec_mute) {
        set_mute(value == 1);
    } else if (message.number == codec_key && value != 0) {
        sound_key(value, false);
    }
}

// "define ring x /usr/au/alarm1.au" stores "alarm1" for ring: the last word without its folders
// and its ending. Without a slash, rfind gives npos, and adding 1 wraps to 0, which keeps the
// whole word. Playing an undefined name leaves the playing text empty.
void devices::drive_player(std::string_view line)
{
    const auto parts = words(line);
    if (parts.size() > 2 && parts[0] == "define") {
        const std::string_view file = parts.back().substr(parts.back().rfind('/') + 1);
        now_.defined_sounds[std::string(parts[1])] = split_once(file, '.').before;
    } else if (parts.size() == 2 && parts[0] == "play") {
        now_.playing = now_.defined_sounds[std::string(parts[1])];
    } else if (line == "stop") {
        now_.playing.clear();
    }
}

// Codes count from 1 in the order of the string, so 10 is the star, 11 is 0 and 12 is the hash;
// codes beyond the end are recorded as "?". The oldest key is dropped once there are more than
// remembered_keys.
void devices::sound_key(std::uint32_t code, bool in_voice_path)
{
    constexpr std::string_view keys = "?123456789*0#";
    const char key = keys[code < keys.size() ? code : 0];
    now_.keys += key;
    if (now_.keys.size() > remembered_keys)
        now_.keys.erase(0, 1);
    if (in_voice_path)
        tell("gateway", std::string("dtmf ") + key);
}

void devices::set_mute(bool muted)
{
    now_.muted = muted;
    tell("gateway", format("mute %d", muted));
}

void devices::reset()
{
    now_ = {};
    // Clearing now_ has already unmuted the record; this call is for the gateway, which must hear
    // of it too. The hook position lies outside now_ and survives, as do the open devices.
    set_mute(false);
}

void devices::describe(report& out) const
{
    out.add("hook", lifted_ ? "lifted" : "down").add("tone", tone_name(now_.tone));
    // playing_until starts at its maximum, so what the player plays is shown until "stop", unless
    // codec writes have set a deadline.
    out.add("playing", monotonic_now() < now_.playing_until ? now_.playing : "");
    out.add("output", now_.loudspeaker ? "speaker" : "handset").add("gain", now_.gain);
    out.add("muted", now_.muted).add("keys", now_.keys).add("announced", now_.announced);
    out.add("contrast", now_.contrast);
    for (const auto& [name, pin, lit] : lamps)
        if (now_.pins.contains(pin) && now_.pins.at(pin) == lit)
            out.add("led", name);
    for (const auto& [name, byte, bits] : icons)
        if (now_.icons.at(byte) & bits)
            out.add("icon", name);
    for (const auto& [pin, value] : now_.pins)
        out.add(format("pin.%d", pin), value);
}

} // namespace pvx::sim
