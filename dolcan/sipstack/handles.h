// libosip2's types with their ownership in the type, and its lists and texts in C++ terms.
#pragma once

#include "common/text.h"

// The library's headers use timeval and time_t without including them.
#include <ctime>
#include <sys/time.h>

#include <osip2/osip.h>
#include <osip2/osip_dialog.h>
#include <osipparser2/sdp_message.h>

#include <memory>
#include <string>

namespace pvx::dolcan {

template <auto Free>
struct osip_deleter {
    template <class T>
    void operator()(T* object) const
    {
        Free(object);
    }
};

template <class T, auto Free>
using osip_handle = std::unique_ptr<T, osip_deleter<Free>>;

void osip_text_free(char* text);

using text_ptr = osip_handle<char, osip_text_free>;
using message_ptr = osip_handle<osip_message_t, osip_message_free>;
using event_ptr = osip_handle<osip_event_t, osip_event_free>; // owns its message too
using dialog_ptr = osip_handle<osip_dialog_t, osip_dialog_free>;
using sdp_ptr = osip_handle<sdp_message_t, sdp_message_free>;
using uri_ptr = osip_handle<osip_uri_t, osip_uri_free>;
using address_ptr = osip_handle<osip_from_t, osip_from_free>; // From, To, Contact and the routes
using challenge_ptr = osip_handle<osip_www_authenticate_t, osip_www_authenticate_free>;
using credentials_ptr = osip_handle<osip_authorization_t, osip_authorization_free>;

/// Lets a handle stand where the library wants a T** to fill: osip_message_init(out(message)).
template <class Handle>
class out {
public:
    explicit out(Handle& handle) : handle_(handle) {}
    out(const out&) = delete;
    ~out() { handle_.reset(filled_); }

    operator typename Handle::pointer *() { return &filled_; }

private:
    Handle& handle_;
    typename Handle::pointer filled_ = nullptr;
};

/// A copy of the text for a library call that takes its argument over.
char* osip_text(std::string_view text);

/// Replaces a text member of one of the library's structures.
void osip_assign(char*& member, std::string_view text);

/// Appends to one of the library's lists what the item's clone function makes of it.
template <class T>
void append_copy(osip_list_t& list, const T& item, int (*clone)(const T*, T**))
{
    T* copy = nullptr;
    if (clone(&item, &copy) == 0)
        osip_list_add(&list, copy, -1);
}

/// Makes one of the library's lists walkable: for (auto& via : osip_items<osip_via_t>(m.vias)).
template <class T>
class osip_items {
public:
    struct iterator {
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        T& operator*() const { return *static_cast<T*>(node->element); }
        iterator& operator++()
        {
            node = node->next;
            return *this;
        }
        bool operator==(const iterator&) const = default;

        const __node_t* node;
    };

    explicit osip_items(const osip_list_t& list) : list_(list) {}

    iterator begin() const { return {empty() ? nullptr : list_.node}; }
    iterator end() const { return {nullptr}; }
    bool empty() const { return list_.nb_elt <= 0; }

    /// Null beyond the end.
    T* at(int position) const { return static_cast<T*>(osip_list_get(&list_, position)); }
    T* first() const { return at(0); }

private:
    const osip_list_t& list_;
};

} // namespace pvx::dolcan
