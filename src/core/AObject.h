#pragma once

#include "core/ObjectReference.h"
#include "tessil/api/core.h"

#include <utility>

namespace ABase {

/// Holds one reference on an object of the native library.
class NativeRef {
public:
    NativeRef() = default;
    /// Takes over the reference that came with a returned handle.
    static NativeRef Adopt(TessilHandle handle) { return NativeRef(handle); }
    /// The same, but a null handle raises OutOfMemoryError(`failure`).
    static NativeRef Adopt(TessilHandle handle, const char* failure);
    /// Adds a reference to a handle that stays held elsewhere.
    static NativeRef Share(TessilHandle handle);

    NativeRef(const NativeRef& other) : NativeRef(Share(other.m_handle)) {}
    NativeRef(NativeRef&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
    NativeRef& operator=(NativeRef other) noexcept {
        std::swap(m_handle, other.m_handle);
        return *this;
    }
    ~NativeRef() { Reset(); }

    TessilHandle get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }
    void Reset();

private:
    explicit NativeRef(TessilHandle handle) : m_handle(handle) {}

    TessilHandle m_handle = nullptr;
};

/// A counted object that stands for an object of the native library. It keeps that in a NativeRef, which its
/// OnDestroy resets.
class AObject : public ObjectReference {
public:
    static constexpr const char* kLibraryName = "tessil";

    /// Null when there is no native object, or no longer.
    virtual TessilHandle nativeHandle() const = 0;
    /// Runs once a handle that a native read produced has been stored.
    virtual void OnPostRead() {}

    static void RefNative(TessilHandle handle) { Object_Ref(handle); }
    static void UnrefNative(TessilHandle handle) { Object_UnRef(handle); }
};

} // namespace ABase
