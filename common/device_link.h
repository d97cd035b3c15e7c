// Both ends of the link over which a stand-in plays a device.
//
// The device's path is a listening SOCK_SEQPACKET socket, and each connection is one open(2). The
// program's writes and requests travel over it in their order; what the stand-in sends back is what
// the program reads. Answers to requests must not mix with that, so they take a socket pair of
// their own, whose far end is the program's first message.
#pragma once

#include "common/socket.h"

namespace pvx {

struct device_message {
    enum class kind : std::uint8_t {
        write, // data; not answered
        value, // an ioctl with a plain value
        put,   // an ioctl with data for the driver
        get,   // an ioctl that wants `value` bytes
    };

    kind what = kind::write;
    std::uint32_t serial = 0;
    std::uint32_t number = 0;
    std::int32_t value = 0;
    bytes data;
};

struct device_link {
    unique_fd stream;
    unique_fd answers;
};

// The program's end, used through `device`.

device_link device_link_connect(std::string_view path);
ssize_t device_link_write(int stream, byte_view data);
bool device_link_ask(int stream, int answers, const device_message& request, byte_span result);

// The stand-in's end. It accepts connections into a device_link's `stream` and polls that.

unique_fd device_link_listen(const socket_address& address);

/// The next message, if one is waiting. When the program has closed the device, so is `stream`.
std::optional<device_message> device_link_receive(device_link& link);

/// Every message but a write needs an answer: 0 or an errno value, and the data of a `get`.
void device_link_answer(const device_link& link, const device_message& request, int error = 0,
                        byte_view data = {});

} // namespace pvx
