/*
 * Takes, adds and gives back references on native objects, so that each non-null NativeRef
 * accounts for exactly one.
 */
#include "core/AObject.h"

#include "engine/base/Error.h"

namespace ABase {

NativeRef NativeRef::Adopt(TessilHandle handle, const char* failure) {
    if (!handle)
        throw engine::OutOfMemoryError(failure);
    return NativeRef(handle);
}

NativeRef NativeRef::Share(TessilHandle handle) {
    AObject::RefNative(handle);
    return NativeRef(handle);
}

// The member is null before the reference is given back, so a second Reset, or the destructor
// after a Reset, does nothing.
void NativeRef::Reset() {
    if (m_handle)
        AObject::UnrefNative(std::exchange(m_handle, nullptr));
}

} // namespace ABase
