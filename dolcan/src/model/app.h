// The root of the object tree. Every object reaches the timers, the sockets and the resolver by
// climbing to it.
#pragma once

#include "kernel/ksock.h"
#include "model/phone.h"
#include "net/resolver.h"

namespace pvx::dolcan {

struct app : obj_header {
    static constexpr std::string_view type_name = "app";
    static constexpr std::size_t max_datagram = 0xFFFF;

    app() : obj_header(type_name, nullptr) {}

    bytes gs_buffer = bytes(max_datagram); // receives datagrams; valid until the callback returns
    ktimer timers;
    ksock_list sockets;
    dolcan::resolver resolver{*this, sockets, timers};
    dolcan::phone phone{*this};
};

inline app& app_of(obj_header& object)
{
    return *obj_find_parent<app>(object);
}

inline ktimer& timers_of(obj_header& object)
{
    return app_of(object).timers;
}

} // namespace pvx::dolcan
