#pragma once

#include "core/ObjectReference.h"
#include "engine/base/Error.h"

#include <map>
#include <string>
#include <vector>

namespace ABase {

/// A fixed number of slots, each holding its element. An index out of range throws.
template <class T>
class ObjectReferenceArray {
public:
    explicit ObjectReferenceArray(std::size_t count = 0) : _Array(count) {}

    int Length() const { return static_cast<int>(_Array.size()); }
    Ref<T>& operator[](std::size_t index) { return _Array.at(index); }
    const Ref<T>& operator[](std::size_t index) const { return _Array.at(index); }
    auto begin() const { return _Array.begin(); }
    auto end() const { return _Array.end(); }

    /// Empties every slot; the length stays.
    void Clear() {
        for (Ref<T>& element : _Array)
            element.Dispose();
    }

private:
    std::vector<Ref<T>> _Array;
};

/// Holds objects by name.
template <class T>
class ObjectReferenceDictionary {
public:
    /// Replaces the entry; an empty `value` removes it.
    void Set(const std::string& key, Ref<T> value) {
        const auto previous = _Dict.extract(key);
        if (value)
            _Dict.emplace(key, std::move(value));
    }

    /// Takes over the caller's hold. Throws when the key is taken.
    void Add(const std::string& key, Ref<T> value) {
        if (!_Dict.try_emplace(key, std::move(value)).second)
            throw engine::DuplicateKeyError("Duplicate key: " + key);
    }

    /// Empty when the key is absent.
    Ref<T> TryGetValue(const std::string& key) const {
        const auto entry = _Dict.find(key);
        return entry == _Dict.end() ? nullptr : entry->second;
    }

    std::size_t size() const { return _Dict.size(); }
    auto begin() const { return _Dict.begin(); }
    auto end() const { return _Dict.end(); }

    void Clear() { std::exchange(_Dict, {}).clear(); }

private:
    std::map<std::string, Ref<T>> _Dict;
};

} // namespace ABase
