/*
 * Stands in for the board's devices with local sockets and a named pipe, so a test can see what
 * the program asks and feed it input. serve() drains the waiting messages: writes go to one list,
 * while other requests are recorded, shown to on_request and answered. The take_ methods hand
 * those lists over and leave them empty. The player reads command lines instead and follows which
 * music file is playing.
 */
#include "tests/support/scripted_devices.h"

#include "common/files.h"
#include "common/format.h"
#include "common/paths.h"
#include "tests/support/stepped_clock.h"

#include <array>
#include <gtest/gtest.h>
#include <unistd.h>

namespace pvx::test {
namespace {

using kind = device_message::kind;

constexpr std::string_view player_pipe = "/tmp/mpdctl";
constexpr auto drain_interval = 20ms;

} // namespace

std::ostream& operator<<(std::ostream& out, const device_request& request)
{
    // The limit parts the two sets of ioctl numbers: 0x40045603 prints in hexadecimal, 14134 and
    // the GPIO pins in decimal.
    return out << format_unchecked(request.number > 0xFFFF ? "{0x%X, 0x%X}" : "{%u, %u}",
                                   request.number, request.value);
}

scripted_device::scripted_device(std::string_view path)
    : path_(path), listener_(device_link_listen(socket_address::for_path(path).value()))
{
    EXPECT_TRUE(listener_) << "cannot play " << path;
}

void scripted_device::serve()
{
    // A request queues behind the writes, so a wait for anything but room takes them all.
    if (!paced || !program_waits_for_room() || monotonic_now() >= next_drain_)
        drain();
}

void scripted_device::drain()
{
    // The interval counts from this drain, so one caused by open_count or take_writes also puts
    // off the next paced one.
    next_drain_ = monotonic_now() + drain_interval;
    while (unique_fd stream = accept_socket(listener_.get()))
        links_.push_back({std::move(stream), {}});
    for (device_link& link : links_) {
        while (auto message = device_link_receive(link))
            record(link, std::move(*message));
    }
    // Ended links go only after the reading loop, so what they sent last is still recorded.
    std::erase_if(links_, [](const device_link& link) { return !link.stream; });
}

void scripted_device::record(const device_link& link, device_message message)
{
    if (message.what == kind::write) {
        writes_.push_back(std::move(message.data));
        return;
    }
    byte_reader data(message.data);
    device_request request{message.number, static_cast<std::uint32_t>(message.value)};
    // GPIO request 1 carries pin and level as data: 1F 00 00 00 00 is recorded as {31, 0}, so
    // last() can find it by pin.
    if (path_ == "/dev/gpio" && message.number == 1)
        request = {data.le32(), data.u8()};
    else if (message.what == kind::put)
        request.value = data.le32();
    requests_.push_back(request);
    // For a get, message.value is the buffer's length, so 4 is answered with four bytes of
    // filling; other kinds get no data.
    device_link_answer(link, message, on_request ? on_request(request) : 0,
                       bytes(message.what == kind::get ? message.value : 0, filling));
}

void scripted_device::send(byte_view data)
{
    // A link opened a moment ago may not be accepted yet. Within on_request this device already
    // has a link, so no second drain starts inside the first.
    if (links_.empty())
        drain();
    for (const device_link& link : links_)
        send_to(link.stream.get(), data);
}

void scripted_device::unplug()
{
    remove_file(path_);
    listener_.reset();
    links_.clear();
}

std::size_t scripted_device::open_count()
{
    drain();
    return links_.size();
}

std::vector<device_request> scripted_device::take_requests()
{
    // Unlike take_writes this does not drain, so it holds what the last drain recorded.
    return std::exchange(requests_, {});
}

std::vector<std::uint32_t> scripted_device::values(std::uint32_t number)
{
    std::vector<std::uint32_t> found;
    for (const device_request& request : requests_) {
        if (request.number == number)
            found.push_back(request.value);
    }
    return found;
}

std::optional<std::uint32_t> scripted_device::last(std::uint32_t number)
{
    const auto found = values(number);
    return found.empty() ? std::nullopt : std::optional(found.back());
}

std::vector<bytes> scripted_device::take_writes()
{
    drain();
    return std::exchange(writes_, {});
}

scripted_player::scripted_player()
{
    restart();
}

void scripted_player::restart()
{
    // mkfifo fails on an existing path. O_NONBLOCK lets the open succeed before there is a writer
    // and keeps read from waiting.
    remove_file(player_pipe);
    EXPECT_EQ(::mkfifo(platform_path(player_pipe).c_str(), 0600), 0);
    pipe_ = open_file(player_pipe, O_RDONLY | O_NONBLOCK);
}

void scripted_player::serve()
{
    std::string text;
    std::array<char, 4096> block{};
    for (ssize_t size = 0; (size = ::read(pipe_.get(), block.data(), block.size())) > 0;)
        text.append(block.data(), size);

    for (const std::string_view line : words(text, "\n")) {
        commands_.emplace_back(line);
        // A definition alone starts nothing; the file counts as playing from the next "play
        // music".
        if (line.starts_with("define music "))
            defined_ = words(line).back();
        else if (line == "play music")
            playing_ = defined_;
        else if (line == "stop")
            playing_.clear();
    }
}

std::vector<std::string> scripted_player::take_commands()
{
    serve();
    return std::exchange(commands_, {});
}

std::string scripted_player::playing()
{
    serve();
    return playing_;
}

scripted_devices::scripted_devices(sound_hardware sound)
{
    codec.paced = true;
    if (sound != sound_hardware::codec)
        codec.unplug();
    if (sound != sound_hardware::dsp) {
        dsp.unplug();
        dsp_stream.unplug();
        remove_file(player_pipe);
    }

    dsp.on_request = [this](const device_request& request) {
        const std::uint32_t code = request.value & 0xFF;
        if (request.number != dsp_request::dtmf || code == 0)
            return 0;
        // The low byte counts from 1 through this string: 0x20B has code 11 and adds '0', and its
        // bit 0x200 then asks for two completions. A code above 12 makes at() throw.
        dtmf_keys += std::string_view("123456789*0#").at(code - 1);
        const bool inband = (request.value & 0x200) != 0; // the voice path's copy completes too
        for (int message = 0; completes_keys && message < (inband ? 2 : 1); ++message)
            complete_tone();
        return 0;
    };
}

void scripted_devices::serve()
{
    for (scripted_device* device : {&dsp, &dsp_stream, &codec, &gpio, &glcd, &hook})
        device->serve();
    player.serve();
}

} // namespace pvx::test
