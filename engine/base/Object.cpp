/*
 * Keeps objects in one registry that owns their memory and lets handles notice that an object is
 * gone. Constructing an object occupies a slot, and Adopt then takes ownership. Destruction has
 * two stages: DestroyNow releases the object and empties its slot, and Collect later frees the
 * memory. Destroy merely queues a handle under a mutex, so other threads may call it; the rest of
 * the registry's state has no lock.
 */
#include "engine/base/Object.h"

#include "engine/base/Error.h"
#include "engine/base/Log.h"
#include "engine/base/ThreadPool.h"

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace engine {

/// Owns every object. Never destroyed, because handles in static storage may be tested at any time.
class ObjectRegistry {
public:
    static ObjectRegistry& instance() {
        static ObjectRegistry& registry = *new ObjectRegistry;
        return registry;
    }

    // Ids start at 1 and only grow, so a reused slot cannot revive an old handle: one that holds
    // id 7 fails against a slot now holding id 8.
    detail::ObjectSlot* Occupy(Object* object) {
        if (m_freeSlots.empty())
            m_freeSlots.push_back(&m_slots.emplace_back());
        detail::ObjectSlot* slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        *slot = {object, ++m_lastId};
        return slot;
    }

    void Vacate(Object& object) {
        if (detail::ObjectSlot* slot = std::exchange(object.m_slot, nullptr)) {
            *slot = {};
            m_freeSlots.push_back(slot);
        }
    }

    void Adopt(std::unique_ptr<Object> object) {
        const std::uint64_t id = object->m_id;
        m_live.emplace(id, std::move(object));
    }

    void DestroyNow(Object* object) {
        // The flag is set before Release runs, so a Release that destroys its own object again
        // returns here.
        if (!object || std::exchange(object->m_destroyed, true))
            return;
        Log::Guard("Object.Release", [&] { object->Release(); });
        Vacate(*object);
        if (auto entry = m_live.extract(object->m_id))
            m_dead.push_back(std::move(entry.mapped()));
    }

    void Defer(const AnyHandle& handle) {
        const std::scoped_lock lock(m_deferredMutex);
        m_deferred.push_back(handle);
    }

    void Collect() {
        // Both steps may destroy further objects.
        for (auto batch = TakeDeferred(); !batch.empty() || !m_dead.empty(); batch = TakeDeferred()) {
            for (const AnyHandle& handle : batch)
                DestroyNow(handle.object());
            // Emptying m_dead first lets destructors that destroy further objects append to it
            // while the old batch is being freed; the loop then picks those up.
            std::exchange(m_dead, {}).clear();
        }
    }

    void DestroyAll() {
        do {
            // Looks up the first entry afresh each time, since a Release may take other objects
            // out of the map.
            while (!m_live.empty())
                DestroyNow(m_live.begin()->second.get());
            Collect();
        } while (!m_live.empty());
    }

    std::size_t liveCount() const { return m_live.size(); }

private:
    std::vector<AnyHandle> TakeDeferred() {
        const std::scoped_lock lock(m_deferredMutex);
        return std::exchange(m_deferred, {});
    }

    // A deque leaves its elements in place as it grows at the end, so the slot pointers held by
    // handles stay valid.
    std::deque<detail::ObjectSlot> m_slots;
    std::vector<detail::ObjectSlot*> m_freeSlots;
    std::uint64_t m_lastId = 0;
    std::map<std::uint64_t, std::unique_ptr<Object>> m_live;
    std::vector<std::unique_ptr<Object>> m_dead;
    std::mutex m_deferredMutex;
    std::vector<AnyHandle> m_deferred;
};

AnyHandle::AnyHandle(const Object* object)
    : m_slot(object ? object->m_slot : nullptr), m_id(object ? object->m_id : 0) {}

Object::Object(std::string name)
    : m_name(std::move(name)), m_slot(ObjectRegistry::instance().Occupy(this)), m_id(m_slot->id) {}

Object::~Object() {
    // Still occupied only when a derived constructor threw.
    ObjectRegistry::instance().Vacate(*this);
}

void Destroy(const AnyHandle& handle) {
    if (handle.id() != 0)
        ObjectRegistry::instance().Defer(handle);
}

void DestroyImmediate(const AnyHandle& handle) {
    ObjectRegistry::instance().DestroyNow(handle.object());
}

std::size_t LiveObjectCount() {
    return ObjectRegistry::instance().liveCount();
}

namespace detail {

void ThrowEmptyHandle() {
    throw NullReferenceError("The object is missing or has been destroyed.");
}

void Adopt(std::unique_ptr<Object> object) {
    ObjectRegistry::instance().Adopt(std::move(object));
}

void DestroyOwned(const AnyHandle& handle) {
    if (handle.id() == 0)
        return;
    // Off the main thread the handle is queued, since DestroyNow changes the registry without a
    // lock.
    if (IsMainThread())
        DestroyImmediate(handle);
    else
        Destroy(handle);
}

void CollectObjects() {
    ObjectRegistry::instance().Collect();
}

void DestroyAllObjects() {
    ObjectRegistry::instance().DestroyAll();
}

} // namespace detail

} // namespace engine
