#pragma once

#include "engine/base/Object.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A file of named, typed objects. An object is made when it is first asked for and is the same one from then on,
/// until somebody destroys it. One that cannot be made is logged and counts as missing.
class AssetBundle : public Object {
public:
    struct Asset {
        Handle<Object> object;
        std::string typeName;
        /// It belongs to the engine, as a shader does, and outlives every bundle.
        bool shared = false;
    };

    /// Empty when the bytes are not a whole, undamaged bundle.
    static Handle<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes);
    static void UnloadAll(bool unloadLoadedObjects);

    /// Use LoadFromMemory.
    explicit AssetBundle(std::vector<std::uint8_t> bytes);
    ~AssetBundle() override;

    /// The first object of that name that is a `T`.
    template <class T = Object>
    Handle<T> LoadAsset(std::string_view name) {
        return LoadAsset(name, IsA<T>).template As<T>();
    }

    using TypeTest = bool (*)(const Object*);
    template <class T>
    static bool IsA(const Object* object) {
        return dynamic_cast<const T*>(object) != nullptr;
    }
    Handle<Object> LoadAsset(std::string_view name, TypeTest isWanted);

    /// In the order in which they were written.
    std::vector<Asset> LoadAllAssets();

    /// Destroys the bundle. The objects made from it either go with it or become the caller's to destroy.
    void Unload(bool unloadLoadedObjects);

private:
    struct Slot;

    void Release() override;
    const Asset& Load(Slot& slot);

    std::vector<std::uint8_t> m_bytes;
    std::vector<Slot> m_slots;
};

} // namespace engine
