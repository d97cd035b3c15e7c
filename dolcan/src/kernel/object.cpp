#include "kernel/object.h"

#include "common/text.h"

namespace pvx::dolcan {

obj_header* obj_find_parent(obj_header* object, std::string_view name)
{
    while (object && !iequals(object->name, name))
        object = object->parent;
    return object;
}

} // namespace pvx::dolcan
