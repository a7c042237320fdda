#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace engine {

class Object;

namespace detail {
/// Where handles find their object. Slots are reused but never freed; ids are never reused.
struct ObjectSlot {
    Object* object = nullptr;
    std::uint64_t id = 0;
};

[[noreturn]] void ThrowEmptyHandle();
void Adopt(std::unique_ptr<Object> object);
} // namespace detail

/// A handle to an object of any type.
class AnyHandle {
public:
    AnyHandle() = default;

    explicit operator bool() const { return m_slot && m_slot->id == m_id; }
    /// Null once the object is destroyed.
    Object* object() const { return *this ? m_slot->object : nullptr; }
    /// Identifies the object for ever, also after its destruction; 0 for a handle that never had one.
    std::uint64_t id() const { return m_id; }

    /// Handles compare by identity, so they stay usable as keys after their objects are destroyed.
    friend bool operator==(const AnyHandle& a, const AnyHandle& b) { return a.m_id == b.m_id; }
    friend auto operator<=>(const AnyHandle& a, const AnyHandle& b) { return a.m_id <=> b.m_id; }
    friend bool operator==(const AnyHandle& handle, std::nullptr_t) { return !handle; }

protected:
    explicit AnyHandle(const Object* object);

private:
    const detail::ObjectSlot* m_slot = nullptr;
    std::uint64_t m_id = 0;
};

/// A weak reference to an engine object: reads as empty once the object is destroyed and never comes to mean
/// another. `T` may be incomplete wherever the handle is only stored, copied or tested.
template <class T>
class Handle : public AnyHandle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) : AnyHandle(object) {}
    template <class U>
    Handle(const Handle<U>& other) requires(!std::same_as<U, T> && std::derived_from<U, T>) : AnyHandle(other) {}

    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return &**this; }
    /// Throws NullReferenceError when the handle is empty.
    T& operator*() const {
        if (!*this)
            detail::ThrowEmptyHandle();
        return *get();
    }

    /// The object as a `U`; empty when it is none.
    template <class U>
    Handle<U> As() const {
        return dynamic_cast<U*>(object());
    }
};

/// The base of nodes, components and resources. The engine owns their memory and frees it at the end of the frame in
/// which they are destroyed, so a pointer taken from a handle is good for that frame. Main thread only.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    std::uint64_t instanceId() const { return m_id; }
    /// True from the start of the object's destruction.
    bool isDestroyed() const { return m_destroyed; }

protected:
    explicit Object(std::string name = {});

    /// Lets go of what the object holds. Runs once, while handles to it still work.
    virtual void Release() {}

private:
    friend class AnyHandle;
    friend class ObjectRegistry;

    std::string m_name;
    detail::ObjectSlot* m_slot;
    std::uint64_t m_id;
    bool m_destroyed = false;
};

/// Makes an object, which lives until it is destroyed or the engine stops.
template <class T, class... Args>
Handle<T> Create(Args&&... args) {
    auto object = std::make_unique<T>(std::forward<Args>(args)...);
    const Handle<T> handle(object.get());
    detail::Adopt(std::move(object));
    return handle;
}

/// Destroys the object at the end of the frame. Any thread may ask; an empty handle is ignored.
void Destroy(const AnyHandle& handle);
/// Destroys the object now. An empty handle is ignored.
void DestroyImmediate(const AnyHandle& handle);

namespace detail {
void DestroyOwned(const AnyHandle& handle);
/// Carries out the deferred destructions and frees the memory of all destroyed objects.
void CollectObjects();
void DestroyAllObjects();
} // namespace detail

/// The number of objects that are not destroyed.
std::size_t LiveObjectCount();

/// A handle that destroys its object when it is dropped or overwritten: at once on the main thread, otherwise at the
/// end of the frame. Others may still destroy the object first.
template <class T>
class Owned : public Handle<T> {
public:
    Owned() = default;
    Owned(std::nullptr_t) {}
    Owned(Handle<T> handle) : Handle<T>(handle) {}
    Owned(Owned&& other) noexcept : Handle<T>(other.Detach()) {}
    template <class U>
    Owned(Owned<U>&& other) noexcept : Handle<T>(other.Detach()) {}
    /// Either would leave the object with two owners.
    template <class U>
    Owned(const Owned<U>&) = delete;
    template <class U>
    void Reset(const Owned<U>&) = delete;

    Owned& operator=(Owned&& other) noexcept {
        Reset(other.Detach());
        return *this;
    }
    ~Owned() { detail::DestroyOwned(*this); }

    void Reset(Handle<T> handle = {}) {
        const Handle<T> previous = std::exchange(static_cast<Handle<T>&>(*this), handle);
        if (previous != handle)
            detail::DestroyOwned(previous);
    }
    /// Gives the object up without destroying it.
    Handle<T> Detach() { return std::exchange(static_cast<Handle<T>&>(*this), {}); }
};

} // namespace engine

template <class T>
struct std::hash<engine::Handle<T>> {
    std::size_t operator()(const engine::Handle<T>& handle) const noexcept { return handle.id(); }
};
