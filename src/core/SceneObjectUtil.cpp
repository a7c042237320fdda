/*
 * Turns a type's mangled name into a bare class name, or uses the raw name when demangling fails.
 */
#include "core/SceneObjectUtil.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string GameKit::SceneObjectUtil::ShortTypeName(const std::type_info& type) {
    const std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), &std::free);
    const std::string name = readable ? readable.get() : type.name();
    // Colons inside template arguments are passed over: a::B<c::D> gives B<c::D>.
    const std::size_t colon = name.rfind(':', name.find('<'));
    return colon == std::string::npos ? name : name.substr(colon + 1);
}
