#pragma once

#include "core/Types.h"
#include "engine/scene/Component.h"

#include <map>
#include <optional>
#include <string>

/// Maps names to engine objects, for scene content.
class ObjectTable : public engine::Component {
public:
    using Map = std::map<std::string, Handle<engine::Object>>;

    ObjectTable() = default;
    ObjectTable(std::vector<std::string> keys, std::vector<Handle<engine::Object>> values)
        : KeyList(std::move(keys)), ValueList(std::move(values)) {}

    /// The table of the packaged template "ResourcesRef": a JSON object that maps keys to paths of scene nodes.
    /// Empty when the package has none.
    static Handle<ObjectTable> defaultObjectTable();

    /// Built from the two lists on first use.
    const Map& KeyValueMap();
    /// Enters every pair that has both a key and a value. Throws when a key repeats.
    void CookTable();

    std::string Name;
    std::vector<std::string> KeyList;
    std::vector<Handle<engine::Object>> ValueList;

private:
    void Awake() override { KeyValueMap(); }

    std::optional<Map> _KeyValueMap;
};
