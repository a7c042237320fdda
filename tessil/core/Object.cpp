/*
 * Counts references to each object and the number of live objects in the whole process.
 */
#include "tessil/core/Object.h"

namespace {
std::atomic<std::int64_t> g_liveObjects{0};
}

TessilObject::TessilObject() {
    ++g_liveObjects;
}
TessilObject::~TessilObject() {
    --g_liveObjects;
}

void TessilObject::UnRef() const {
    // fetch_sub returns the count before the decrement, so 1 marks the last reference.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void Object_Ref(TessilHandle object) {
    if (object)
        object->Ref();
}

void Object_UnRef(TessilHandle object) {
    if (object)
        object->UnRef();
}

int64_t Object_GetLiveCount() {
    return g_liveObjects;
}
