/*
 * Builds the basic asset bundle: skin and eye textures and materials, make-up textures, hair
 * colour presets and compute shaders. ListedBundle writes an asset and notes it in a list of items
 * in the same step, and Finish stores that list in the bundle before turning it into bytes.
 * Materials refer to their textures by name, so a name must be spelled alike in both places.
 */
#include "app/AvatarScene.h"
#include "content/assets/BasicResourceBundle.h"
#include "engine/assets/AssetBundleWriter.h"
#include "hair/HairColorParamTable.h"
#include "tools/content/Entities.h"
#include "tools/content/Package.h"
#include "tools/content/art/Details.h"
#include "tools/content/art/MakeUp.h"

namespace Sample {
namespace {

/// A bundle in which everything is also listed under its own name.
class ListedBundle {
public:
    void Texture(const std::string& name, const Picture& picture) {
        // Clamping keeps filtering at one edge from mixing in the opposite edge.
        m_writer.AddTexture(name, ToPng(picture), {.mipmaps = true, .clamp = true});
        List(name, "textures");
    }

    // Taken by value because the shader is renamed in place: callers give a short name such as
    // "Skin" and ShaderName turns it into the stored one.
    void Material(const std::string& name, engine::MaterialDescription material) {
        material.shader = ShaderName(material.shader);
        m_writer.AddMaterial(name, material);
        List(name, "materials");
    }

    void ComputeShader(const std::string& name, const std::string& declaredName) {
        m_writer.AddComputeShader(name, declaredName);
        List(name, "shaders");
    }

    // Adds a list entry and no asset. Its value is the declared shader name, where List repeats
    // the item's own name.
    void ShaderAlias(const std::string& name, const std::string& declaredName) {
        m_items.push_back({.resName = name, .groupName = "shaders", .stringValue = declaredName});
    }

    /// Each preset is `shared` with the colour's own values over it.
    void HairColors(const Json& shared, const Json& colors) {
        std::vector<std::string> keys;
        std::vector<std::string> materials;
        for (const auto& [key, own] : colors.items()) {
            Json values = shared;
            // The update is shallow and the colour's own value wins: shared {"a": 1, "b": 2} with
            // own {"b": 3} gives a = 1 and b = 3.
            values.update(own);
            engine::MaterialDescription preset{.shader = "ECAvatarHairTwice"};
            for (const auto& [name, value] : values.items()) {
                // The JSON type picks the kind of property: a number is a float, a string is a
                // colour with alpha 1, and the rest must be arrays of at least four numbers, since
                // at() throws on a shorter one.
                if (value.is_number())
                    preset.floats[name] = value;
                else if (value.is_string())
                    preset.vectors[name] = Vec4(ToColor(value), 1);
                else
                    preset.vectors[name] = Vec4(value.at(0), value.at(1), value.at(2), value.at(3));
            }
            // Keys and materials grow together, so entry n of one belongs to entry n of the other.
            // A key "black" gives the material "HairColor_black".
            keys.push_back(key);
            materials.push_back("HairColor_" + key);
            Material(materials.back(), preset);
        }
        // Written after the loop, when both lists are complete.
        HairColorParamTable::Write(m_writer, keys, materials, materials);
        List(std::string(HairColorParamTable::kTypeName), "tables");
    }

    // Call this last: an item added afterwards would be missing from the list already written.
    Bytes Finish() {
        BasicResourceBundle::Write(m_writer, AvatarScene::kAppName, m_items);
        return m_writer.ToBytes();
    }

private:
    void List(const std::string& name, const char* group) { m_items.push_back({name, group, name}); }

    engine::AssetBundleWriter m_writer;
    std::vector<BasicResourceBundle::ResourceItem> m_items;
};

void AddSkin(const Studio& studio, ListedBundle& bundle) {
    bundle.Texture("HeadTexture", studio.skin.HeadColor(studio.avatars.at("standardComplexion")));
    bundle.Texture("HeadNormal", studio.skin.HeadNormals());
    bundle.Texture("HeadGMSA", studio.skin.HeadSurface());
    // The body surface is one plain value, so a picture of 4 by 4 pixels is enough.
    bundle.Texture("BodyGMSA", Picture({4, 4}, studio.skin.PlainSurface()));
    // Shared by the head and lip materials, which therefore sample the same three textures.
    const std::map<std::string, std::string> headTextures{
        {"_MainTex", "HeadTexture"}, {"_NormalTex", "HeadNormal"}, {"_GlossMetalSpecAnisoMap", "HeadGMSA"}};
    bundle.Material("HeadMat", {.shader = "Skin", .textures = headTextures});
    bundle.Material("LipMat", {.shader = "FaceDecal", .textures = headTextures});
    // Only the surface map is bound here; the material names no main texture.
    bundle.Material("BodyMat", {.shader = "Skin", .textures = {{"_GlossMetalSpecAnisoMap", "BodyGMSA"}}});
}

void AddEyes(const Studio& studio, ListedBundle& bundle) {
    // Held in a local because `eyes` refers into it.
    const Json shop = studio.Recipe("shop");
    const Json& eyes = shop.at(studio.avatars.at("defaultEyes").get<std::string>());
    bundle.Texture("Eyeball", EyeTexture(studio.art, eyes));
    bundle.Material(
        "EyeballMat",
        {.shader = "Eyeball", .floats = {{"_Gloss", eyes.at("gloss")}}, .textures = {{"_MainTex", "Eyeball"}}});
    bundle.Texture("EyeballOverlay", EyeOverlayTexture());
    bundle.Material("EyeballOverlayMat", {.shader = "EyeOverlay", .textures = {{"_MainTex", "EyeballOverlay"}}});
    // The overlay is placed by the rectangle of the head's "Eyelid" region. "EyelidCrease" is not
    // added in this function; further texture names come from the make-up recipe in
    // WriteBasicBundle.
    bundle.Material("EyelidMat", {.shader = "FaceOverlay",
                                  .vectors = {{"_MorphLayerUVParams", ToVec4(studio.head.regions().at("Eyelid").rect)}},
                                  .textures = {{"_MainTex", "EyelidCrease"}}});

    const Json& lashes = studio.makeUp.at("eyelashes");
    // Maps are numbered from 0 in recipe order. EyelashMat below names EyelashMap_0, so the list
    // needs at least one map and its first is the one shown by default.
    int index = 0;
    for (const Json& map : lashes.at("maps"))
        bundle.Texture(fmt::format("EyelashMap_{}", index++),
                       EyelashTexture(studio.art.ReadPicture(map), lashes.at("lowerStrength")));
    bundle.Material("EyelashMat", {.shader = "Eyelash",
                                   .vectors = {{"_MainColor", Vec4(ToColor(lashes.at("color")), 1)}},
                                   .textures = {{"_MainTex", "EyelashMap_0"}}});
}

} // namespace

void WriteBasicBundle(const Studio& studio, const Output& output) {
    ListedBundle bundle;
    AddSkin(studio, bundle);
    AddEyes(studio, bundle);
    // The recipe's keys become the texture names, so a key that repeats a name used by AddSkin or
    // AddEyes would list that name twice.
    for (const auto& [name, recipe] : studio.makeUp.at("textures").items())
        bundle.Texture(name, MakeUp::Texture(studio.head, recipe));
    bundle.HairColors(studio.stage.at("hairColorShared"), studio.stage.at("hairColors"));
    bundle.ShaderAlias("AvatarClothShader", ShaderName("Cloth"));
    for (const auto& [name, declaredName] : studio.stage.at("computeShaders").items())
        bundle.ComputeShader(name, declaredName);
    // Finish runs once everything above has been added, so the stored list covers the whole
    // bundle.
    output.Asset(fmt::format("{}.kolmar3d", BasicResourceBundle::NameInStreamingAssets), bundle.Finish());
}

} // namespace Sample
