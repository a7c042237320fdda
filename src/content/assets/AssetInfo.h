#pragma once

#include <cstdint>

/// What an asset file holds. All but RawBytes are asset bundles.
enum class AssetResourceType : std::int32_t {
    Unknown,
    Texture,
    GeneralAsset,
    UISceneObject,
    SceneObject,
    AnimatonController,
    AvatarFaceExpressionData,
    TextAsset,
    Audio,
    FontTTF,
    AudioArchive,
    LuaArchive,
    MetaTable,
    AnimationClip,
    RawBytes,
};

/// The record of one asset file.
struct AssetInfo {
    enum Location : std::uint32_t { Server = 0, Package = 1, LocalCache = 2, EditorLive = 5 };

    /// The resource version under which the server is asked for it.
    std::uint32_t ver = 0;
    /// 0 when unknown.
    std::uint32_t crc = 0;
    std::uint32_t len = 100;
    Location loc = Package;
};
