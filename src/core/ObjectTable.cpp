/*
 * Builds a lookup from names to engine objects out of two parallel lists, which are set on the
 * component or read from a JSON template. The default table is loaded on request and its handle
 * kept in a global slot. The map itself is made later, when Awake or a first lookup asks for it.
 */
#include "core/ObjectTable.h"

#include "core/JsonValueUtil.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"

#include <nlohmann/json.hpp>

namespace {

struct DefaultTable {
    Handle<ObjectTable> _DefaultObjectTable;
};

Handle<ObjectTable> LoadTemplate(const std::string& name) {
    const Json entries = JsonValueUtil::Parse(engine::Resources::LoadText(name).value_or(""));
    if (!entries.is_object())
        return {};
    std::vector<std::string> keys;
    std::vector<Handle<engine::Object>> values;
    // Both lists grow together, so an index in one belongs to the same index in the other.
    for (const auto& entry : entries.items()) {
        keys.push_back(entry.key());
        values.emplace_back(Node::FindInScene(JsonValueUtil::GetString(entries, entry.key())));
    }
    return Node::Create(name)->AddComponent<ObjectTable>(std::move(keys), std::move(values));
}

} // namespace

Handle<ObjectTable> ObjectTable::defaultObjectTable() {
    Handle<ObjectTable>& table = Global<DefaultTable>()._DefaultObjectTable;
    if (!table)
        table = LoadTemplate("ResourcesRef");
    return table;
}

const ObjectTable::Map& ObjectTable::KeyValueMap() {
    if (!_KeyValueMap)
        CookTable();
    return *_KeyValueMap;
}

void ObjectTable::CookTable() {
    if (!_KeyValueMap)
        _KeyValueMap.emplace();
    // The shorter list sets the bound: with three keys and two values the third key is left out.
    for (std::size_t i = 0; i < std::min(KeyList.size(), ValueList.size()); ++i) {
        if (!KeyList[i].empty() && ValueList[i] && !_KeyValueMap->emplace(KeyList[i], ValueList[i]).second)
            throw engine::DuplicateKeyError("Duplicate key: " + KeyList[i]);
    }
}
