#pragma once

#include "tessil/api/core.h"

#include <atomic>
#include <concepts>
#include <stdexcept>
#include <utility>

/// What a handle points to: the base of the library's objects, freed with its last reference.
struct TessilObject {
    TessilObject();
    /// A copy is a new object with a count of its own.
    TessilObject(const TessilObject&) : TessilObject() {}
    TessilObject& operator=(const TessilObject&) { return *this; }
    virtual ~TessilObject();

    void Ref() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    void UnRef() const;

private:
    mutable std::atomic<int> m_references{0};
};

namespace tessil {

using Object = TessilObject;

/// Holds one reference.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(T* object) : m_object(object) {
        if (m_object)
            m_object->Ref();
    }
    Ptr(const Ptr& other) : Ptr(other.m_object) {}
    Ptr(Ptr&& other) noexcept : m_object(other.Detach()) {}
    template <std::derived_from<T> U>
    Ptr(Ptr<U> other) : m_object(other.Detach()) {}
    Ptr& operator=(Ptr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~Ptr() {
        if (m_object)
            m_object->UnRef();
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const Ptr&) const = default;

    /// Hands the reference over, as a rule to the caller of the C interface.
    T* Detach() { return std::exchange(m_object, nullptr); }

private:
    T* m_object = nullptr;
};

template <class T, class... Args>
Ptr<T> New(Args&&... args) {
    return Ptr<T>(new T(std::forward<Args>(args)...));
}

/// The object behind a caller's handle; null for a null handle or another type.
template <class T>
T* TryCast(TessilHandle handle) {
    return dynamic_cast<T*>(handle);
}

/// The same, but throws instead of returning null.
template <class T>
T& Cast(TessilHandle handle) {
    if (T* object = TryCast<T>(handle))
        return *object;
    throw std::invalid_argument(handle ? "handle of another type" : "null handle");
}

/// Logs the error being handled. A failed allocation also fails the next frame update.
void ReportCurrentError() noexcept;

/// The body of every entry point: an error is reported and gives the result's zero (null, false, 0).
template <class Body>
auto Guard(Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        ReportCurrentError();
        return decltype(body())();
    }
}

} // namespace tessil
