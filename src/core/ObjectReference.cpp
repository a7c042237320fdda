#include "core/ObjectReference.h"

#include "engine/base/Error.h"
#include "engine/base/Log.h"

namespace ABase {

void detail::ThrowEmptyReference() {
    throw engine::NullReferenceError("The reference is empty.");
}

void ObjectReference::Grab() {
    ++_RefCount;
}

void ObjectReference::UnGrab() {
    if (--_RefCount != 0)
        return;
    // Holders release from their destructors, which no error may leave.
    const auto memory = weak_from_this().lock();
    engine::Log::Guard("ObjectReference.OnDestroy", [this] { OnDestroy(); });
}

void ObjectReference::CheckDelete() {
    if (_RefCount > 0)
        return;
    const auto memory = weak_from_this().lock();
    OnDestroy();
}

} // namespace ABase
