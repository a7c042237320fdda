/*
 * Numbers names through one process-wide table behind a mutex: a name's first use adds an entry,
 * and later uses find the same number.
 */
#include "engine/graphics/PropertyId.h"

#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct NameHash : std::hash<std::string_view> {
    using is_transparent = void;
};

std::uint32_t Intern(std::string_view name) {
    static auto& mutex = *new std::mutex;
    static auto& indices = *new std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>;
    const std::scoped_lock lock(mutex);
    if (const auto known = indices.find(name); known != indices.end())
        return known->second;
    // Nothing is erased, so the size is the next unused number: 0 for the first name, 1 for the
    // second.
    return indices.emplace(name, static_cast<std::uint32_t>(indices.size())).first->second;
}

} // namespace

PropertyId::PropertyId(std::string_view name) : m_index(Intern(name)) {}

} // namespace engine
