// The header that every object of the call-control tree carries: what it is, and who owns it.
#pragma once

#include <string_view>

namespace pvx::dolcan {

/// Objects are pointed at by their children, so they are neither copied nor moved.
struct obj_header {
    obj_header(std::string_view type_name, obj_header* owner) : name(type_name), parent(owner) {}
    obj_header(const obj_header&) = delete;
    obj_header& operator=(const obj_header&) = delete;

    const std::string_view name;
    obj_header* const parent;

protected:
    ~obj_header() = default;
};

/// The nearest object of the parent chain, this one included, with that type name in any case.
obj_header* obj_find_parent(obj_header* object, std::string_view name);

/// The same by type, for types that declare their `type_name`.
template <class T>
T* obj_find_parent(obj_header& object)
{
    return static_cast<T*>(obj_find_parent(&object, T::type_name));
}

} // namespace pvx::dolcan
