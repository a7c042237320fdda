#pragma once

#include <memory>
#include <vector>

namespace ADE {

/// An array that an entity caches and hands out. It stays valid when the entity drops or replaces its cache, and shows
/// the new values when the entity refills it.
template <class T>
class SharedArray {
public:
    using value_type = T;

    SharedArray() = default;
    SharedArray(std::vector<T> elements) : m_elements(std::make_shared<std::vector<T>>(std::move(elements))) {}

    const std::vector<T>& vector() const { return m_elements ? *m_elements : kNoElements; }
    std::size_t size() const { return vector().size(); }
    bool empty() const { return vector().empty(); }
    const T* data() const { return vector().data(); }
    auto begin() const { return vector().begin(); }
    auto end() const { return vector().end(); }
    /// Throws when the index is out of range.
    const T& operator[](std::size_t index) const { return vector().at(index); }

    /// Makes this an array of `count` elements from `fill(elements, count)`, which is not asked when the array has that
    /// length already, unless `force` is set; it is then refilled in place.
    template <class Fill>
    const SharedArray& Fetch(std::size_t count, bool force, Fill fill) {
        if (count == 0) {
            m_elements = nullptr;
        } else if (count != size()) {
            std::vector<T> elements(count);
            fill(elements.data(), count);
            *this = std::move(elements);
        } else if (force) {
            fill(m_elements->data(), count);
        }
        return *this;
    }

private:
    static inline const std::vector<T> kNoElements{};

    std::shared_ptr<std::vector<T>> m_elements;
};

} // namespace ADE
