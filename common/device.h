// A device of the board. Where its path is a socket, the same requests travel over that socket to a
// stand-in (device_link.h), so the code above never knows which it drives.
#pragma once

#include "common/device_link.h"

namespace pvx {

/// Failures leave their reason in errno.
class device {
public:
    device() = default;

    /// The flags are those of open(2); the result is false when the device could not be opened.
    static device open(std::string_view path, int flags);

    explicit operator bool() const { return static_cast<bool>(fd_); }

    /// For waiting until read or write can go on; -1 when the device is not open.
    int fd() const { return fd_.get(); }

    /// An ioctl whose argument is the value itself.
    bool request_value(std::uint32_t number, std::int32_t value);

    /// An ioctl whose argument points to data for the driver.
    bool request_put(std::uint32_t number, byte_view argument);

    /// An ioctl whose argument points to a buffer that the driver fills.
    bool request_get(std::uint32_t number, byte_span argument);

    ssize_t read(byte_span buffer);

    /// Safe in a signal handler.
    ssize_t write(byte_view data) const;

private:
    unique_fd fd_;
    unique_fd answers_; // open only when a stand-in plays the device
    std::uint32_t serial_ = 0;

    bool ask_stand_in(device_message::kind kind, std::uint32_t number, std::int32_t value,
                      byte_view argument, byte_span result);
};

} // namespace pvx
