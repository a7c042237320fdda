#include "engine/base/Global.h"

#include <vector>

namespace engine::detail {

namespace {

std::vector<void (*)()>& droppers() {
    static auto& list = *new std::vector<void (*)()>;
    return list;
}

} // namespace

std::recursive_mutex& GlobalsMutex() {
    static auto& mutex = *new std::recursive_mutex;
    return mutex;
}

void RegisterGlobal(void (*drop)()) {
    droppers().push_back(drop);
}

void DropGlobals() {
    // A destructor may bring another global back, which is then dropped in its turn.
    while (!droppers().empty()) {
        const auto drop = droppers().back();
        droppers().pop_back();
        drop();
    }
}

} // namespace engine::detail
