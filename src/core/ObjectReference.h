#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ABase {

/// Something that can be held. Holds decide only when it lets go of its contents; its memory belongs to
/// std::shared_ptr, so make it with MakeRef or std::make_shared.
class RefTarget : public std::enable_shared_from_this<RefTarget> {
public:
    RefTarget() = default;
    RefTarget(const RefTarget&) = delete;
    RefTarget& operator=(const RefTarget&) = delete;
    virtual ~RefTarget() = default;

    virtual void Grab() = 0;
    virtual void UnGrab() = 0;
};

/// Keeps the memory of `object` alive without holding it: what a callback captures to look at it later.
template <class T>
std::shared_ptr<T> Shared(T* object) {
    return object ? std::shared_ptr<T>(object->RefTarget::shared_from_this(), object) : nullptr;
}

namespace detail {
[[noreturn]] void ThrowEmptyReference();
}

/// Holds a counted object: one grab and a share of its memory. Assignment grabs the new object before it releases the
/// old one. Pass it wherever an object may be kept; a plain `T&` only lends one. `T` may be incomplete wherever the
/// holder is only stored, copied or tested.
template <class T>
class RefTargetGuard {
public:
    RefTargetGuard() = default;
    RefTargetGuard(std::nullptr_t) {}
    template <class U>
    RefTargetGuard(std::shared_ptr<U> object) requires std::convertible_to<U*, T*> : m_object(object.get()),
                                                                                     m_target(std::move(object)) {
        GrabTarget();
    }
    explicit RefTargetGuard(T* object) : RefTargetGuard(Shared(object)) {}
    RefTargetGuard(const RefTargetGuard& other) : m_object(other.m_object), m_target(other.m_target) { GrabTarget(); }
    RefTargetGuard(RefTargetGuard&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)), m_target(std::move(other.m_target)) {}
    template <class U>
    RefTargetGuard(const RefTargetGuard<U>& other) requires(!std::same_as<U, T> && std::derived_from<U, T>)
        : RefTargetGuard(other.shared()) {}
    RefTargetGuard& operator=(RefTargetGuard other) noexcept {
        std::swap(m_object, other.m_object);
        std::swap(m_target, other.m_target);
        return *this;
    }
    ~RefTargetGuard() { Dispose(); }

    /// Releases the object now; the holder is empty afterwards.
    void Dispose() {
        m_object = nullptr;
        if (const std::shared_ptr<RefTarget> released = std::exchange(m_target, nullptr))
            released->UnGrab();
    }

    T* target() const { return m_object; }
    T* get() const { return m_object; }
    T* operator->() const { return &**this; }
    /// Throws NullReferenceError when the holder is empty.
    T& operator*() const {
        if (!m_object)
            detail::ThrowEmptyReference();
        return *m_object;
    }
    explicit operator bool() const { return m_object != nullptr; }
    friend bool operator==(const RefTargetGuard& a, const RefTargetGuard& b) { return a.m_object == b.m_object; }

    /// The memory without the hold.
    std::shared_ptr<T> shared() const { return {m_target, m_object}; }
    /// The object as a `U`; empty when it is none.
    template <class U>
    RefTargetGuard<U> As() const {
        return std::dynamic_pointer_cast<U>(m_target);
    }

private:
    void GrabTarget() const {
        if (m_target)
            m_target->Grab();
    }

    T* m_object = nullptr;
    std::shared_ptr<RefTarget> m_target;
};

template <class T>
using Ref = RefTargetGuard<T>;

/// A new object, held once. Its constructor cannot yet hold or share it.
template <class T, class... Args>
Ref<T> MakeRef(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

/// A counted object. The count starts at 0; when a release brings it back there, OnDestroy empties the object, which
/// stays readable for as long as anything points to it. Counting is thread-safe.
class ObjectReference : public RefTarget {
public:
    void Grab() override;
    void UnGrab() override;
    virtual int refCount() const { return _RefCount.load(); }

    /// Empties an object that nobody holds.
    void CheckDelete();

    template <class T>
    static void Replace(Ref<T>& dest, std::type_identity_t<Ref<T>> src) {
        dest = std::move(src);
    }

    /// Releases the elements in order and leaves the list empty.
    template <class T>
    static void UnGrabArray(std::vector<Ref<T>>& list) {
        for (Ref<T>& element : std::exchange(list, {}))
            element.Dispose();
    }

protected:
    /// Lets go of everything, so that a second run finds nothing to do. Overrides end by calling their base's.
    virtual void OnDestroy() {}

    /// For the debugger.
    std::string _RefName;

private:
    std::atomic<int> _RefCount{0};
};

} // namespace ABase
