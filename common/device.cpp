#include "common/device.h"

#include "common/files.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace pvx {

device device::open(std::string_view path, int flags)
{
    device result;
    const auto status = file_status(path);
    if (status && S_ISSOCK(status->st_mode)) {
        device_link link = device_link_connect(path);
        result.fd_ = std::move(link.stream);
        result.answers_ = std::move(link.answers);
    } else {
        result.fd_ = open_file(path, flags);
    }
    return result;
}

bool device::request_value(std::uint32_t number, std::int32_t value)
{
    if (answers_)
        return ask_stand_in(device_message::kind::value, number, value, {}, {});
    return ::ioctl(fd(), number, static_cast<long>(value)) >= 0;
}

bool device::request_put(std::uint32_t number, byte_view argument)
{
    if (answers_)
        return ask_stand_in(device_message::kind::put, number, 0, argument, {});
    return ::ioctl(fd(), number, argument.data()) >= 0;
}

bool device::request_get(std::uint32_t number, byte_span argument)
{
    if (answers_)
        return ask_stand_in(device_message::kind::get, number,
                            static_cast<std::int32_t>(argument.size()), {}, argument);
    return ::ioctl(fd(), number, argument.data()) >= 0;
}

ssize_t device::read(byte_span buffer)
{
    return retry_interrupted([&] { return ::read(fd(), buffer.data(), buffer.size()); });
}

ssize_t device::write(byte_view data) const
{
    if (answers_)
        return device_link_write(fd(), data);
    return retry_interrupted([&] { return ::write(fd(), data.data(), data.size()); });
}

bool device::ask_stand_in(device_message::kind kind, std::uint32_t number, std::int32_t value,
                          byte_view argument, byte_span result)
{
    return device_link_ask(fd(), answers_.get(),
                           {kind, ++serial_, number, value, to_bytes(argument)}, result);
}

} // namespace pvx
