#pragma once

#include <atomic>
#include <mutex>

namespace engine {

namespace detail {
std::recursive_mutex& GlobalsMutex();
void RegisterGlobal(void (*drop)());
/// Drops every global, youngest first.
void DropGlobals();

template <class T>
inline std::atomic<T*> globalInstance{nullptr};
} // namespace detail

/// Mutable process-wide state: the one `T`, made on first use. It survives the module's shutdown and resume but not
/// the engine, so a host (or a test) that creates a second engine starts afresh. Only the creation is thread-safe.
template <class T>
T& Global() {
    std::atomic<T*>& instance = detail::globalInstance<T>;
    if (T* existing = instance.load(std::memory_order_acquire))
        return *existing;

    const std::scoped_lock lock(detail::GlobalsMutex());
    if (!instance.load(std::memory_order_relaxed)) {
        instance.store(new T(), std::memory_order_release);
        detail::RegisterGlobal([] { delete detail::globalInstance<T>.exchange(nullptr); });
    }
    return *instance.load(std::memory_order_relaxed);
}

} // namespace engine
