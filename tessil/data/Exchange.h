#pragma once

// What the entry points of the data objects share: moving values across the C interface.

#include "tessil/api/data.h"
#include "tessil/data/DataObject.h"

#include <cstring>

namespace tessil {

template <class T>
TessilHandle NewDataObject() {
    return Guard([]() -> TessilHandle { return New<DataObject<T>>().Detach(); });
}

/// A further reference for the caller; null for none.
template <class T>
TessilHandle Share(Ptr<T> object) {
    return object.Detach();
}

/// Runs `change` and tells whether it went through.
bool Attempt(auto change) {
    return Guard([&] {
        change();
        return true;
    });
}

/// Gives the object behind `handle` the value that `make` returns.
template <class T>
bool AssignTo(TessilHandle handle, auto make) {
    return Attempt([&] { Cast<DataObject<T>>(handle).Assign(make()); });
}

template <class T>
T& Deref(T* pointer) {
    Require(pointer != nullptr, "A required argument is null.");
    return *pointer;
}

/// Fills the caller's record with what `describe` makes of the object; with zeros when there is no such object.
template <class T, class Record>
void Describe(TessilHandle handle, Record* record, auto describe) {
    Guard([&] {
        Deref(record) = {};
        *record = describe(ValueOf<T>(handle));
    });
}

/// A caller's array, which becomes a vector of whatever element it is assigned to.
class CopyIn {
public:
    explicit CopyIn(ADE_Array array) : m_array(array) {}

    template <Plain T>
    operator std::vector<T>() const {
        std::vector<T> items(m_array.count);
        if (!items.empty())
            std::memcpy(static_cast<void*>(items.data()), &Deref(static_cast<const char*>(m_array.data)),
                        items.size() * sizeof(T));
        return items;
    }

private:
    ADE_Array m_array;
};

/// Copies as many items as fit and returns their number.
template <std::ranges::contiguous_range Range>
uint32_t CopyOut(const Range& items, void* buffer, uint32_t capacity) {
    const std::size_t count = std::min<std::size_t>(items.size(), capacity);
    if (count > 0)
        std::memcpy(&Deref(static_cast<char*>(buffer)), items.data(), count * sizeof(*items.data()));
    return static_cast<uint32_t>(count);
}

constexpr int32_t CountOf(const std::ranges::sized_range auto& items) {
    return static_cast<int32_t>(items.size());
}

} // namespace tessil
