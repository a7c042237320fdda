#include "core/ObjectReference.h"

#include "engine/base/Error.h"
#include "engine/base/Log.h"

namespace ABase {

namespace {

/// Marks an object as being emptied on this thread. Its OnDestroy may call code that holds it for a moment, and the
/// end of that hold must not start OnDestroy again.
class Emptying {
public:
    explicit Emptying(const ObjectReference& object) : m_object(&object), m_outer(std::exchange(innermost, this)) {}
    Emptying(const Emptying&) = delete;
    Emptying& operator=(const Emptying&) = delete;
    ~Emptying() { innermost = m_outer; }

    static bool Includes(const ObjectReference& object) {
        for (const Emptying* mark = innermost; mark; mark = mark->m_outer) {
            if (mark->m_object == &object)
                return true;
        }
        return false;
    }

private:
    static inline thread_local const Emptying* innermost = nullptr;

    const ObjectReference* m_object;
    const Emptying* m_outer;
};

} // namespace

void detail::ThrowEmptyReference() {
    throw engine::NullReferenceError("The reference is empty.");
}

void ObjectReference::Grab() {
    ++_RefCount;
}

void ObjectReference::UnGrab() {
    if (--_RefCount != 0 || Emptying::Includes(*this))
        return;
    const auto memory = weak_from_this().lock();
    const Emptying mark(*this);
    // Holders release from their destructors, which no error may leave.
    engine::Log::Guard("ObjectReference.OnDestroy", [this] { OnDestroy(); });
}

void ObjectReference::CheckDelete() {
    if (_RefCount > 0 || Emptying::Includes(*this))
        return;
    const auto memory = weak_from_this().lock();
    const Emptying mark(*this);
    OnDestroy();
}

} // namespace ABase
