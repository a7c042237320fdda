// The skin masks that a suit draws.

#include "avatar/AvatarHelper.h"
#include "document/TextureFamily.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/graphics/Texture.h"
#include "tessil/api/wardrobe.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/AvatarClothesSuitSlotTrait.h"

using engine::Texture;

namespace {

// Both body mask methods draw under this one key and name, so the family knows a suit's body mask
// by the same key whichever of them drew it.
constexpr auto kBodyMaskKey = static_cast<std::uint32_t>(AvatarServerFieldID::BodySkinMaskTex);
constexpr const char* kBodyMaskName = "bodyMaskTex";

/// Makes the key's target and has `draw` fill it; `source` stands in when either fails. A target that was not drawn is
/// taken away again, since a mask found under its key counts as made.
Handle<Texture> DrawMask(AvatarClothesSuitInstance& suit, std::uint32_t key, const std::string& name,
                         Handle<Texture> source, const std::function<bool()>& draw) {
    // A missing family leads to a null mask and an early return, so past the check below the
    // family can be used without another test.
    const Ref<AModules::TextureFamily> family = suit.nativeTextureFamily();
    constexpr int kSize = AvatarHelper::bodyMaskRTSize;
    const Handle<Texture> mask = family ? family->MakeRenderTarget(name, key, kSize, kSize) : nullptr;
    if (!mask)
        return source;
    // The lambdas pass the native call only the suit's handle and the key, not the target itself,
    // so the target has to exist under that key before this runs.
    if (draw())
        return mask;
    Log::Error("The mask {} could not be drawn.", name);
    family->RemoveNativeTexture(key);
    // A failed draw is logged and shown to the user, while a missing family or target above
    // returns the source without a message.
    TipCriticalErrorWindow::ShowMe(nullptr, BootStringTable::Get("MemoryError"),
                                   TipCriticalErrorWindow::ActionType::QuitApp);
    return source;
}

// Keeps the order of the entities. Each one must be non-null, and an empty span gives an empty
// list.
std::vector<TessilHandle> NativeHandlesOf(std::span<const Ref<ADE::TextureDataEntity>> entities) {
    std::vector<TessilHandle> handles;
    for (const Ref<ADE::TextureDataEntity>& entity : entities)
        handles.push_back(entity->nativeHandle());
    return handles;
}

// The pointer belongs to `kept.keptIn`, so it holds only while that string lives unchanged. An
// empty string becomes null.
const char* KeptPath(const KeptMask& kept) {
    return kept.keptIn.empty() ? nullptr : kept.keptIn.c_str();
}

} // namespace

// `srcColorTex` is also the fallback, so the result may be the very texture passed in. It must be
// non-null once a target has been made, because the lambda dereferences it.
Handle<Texture> AvatarClothesSuitInstance::UpdateBodyMaskTexture(
    const Handle<Texture>& srcColorTex, std::span<const Ref<ADE::TextureDataEntity>> upperLayerMaskTextureDataEntities,
    const KeptMask& kept) {
    const std::vector<TessilHandle> masks = NativeHandlesOf(upperLayerMaskTextureDataEntities);
    // The lambda captures by reference, which holds because DrawMask calls it before returning,
    // while `masks` and the arguments still exist.
    return DrawMask(*this, kBodyMaskKey, kBodyMaskName, srcColorTex, [&] {
        return AModules_ClothesSuitInstance_UpdateBodyMaskTexture(
            nativeHandle(), kBodyMaskKey, srcColorTex->nativeTexture(), masks.data(),
            static_cast<std::uint32_t>(masks.size()), kept.colorDigest, KeptPath(kept));
    });
}

// Neither makes a target nor uses the suit's handle. It passes the size that DrawMask gives its
// targets, with the same kind of mask list, digest and path as UpdateBodyMaskTexture.
bool AvatarClothesSuitInstance::BeginBodyMaskCovers(
    std::span<const Ref<ADE::TextureDataEntity>> upperLayerMaskTextureDataEntities, const KeptMask& kept) {
    const std::vector<TessilHandle> masks = NativeHandlesOf(upperLayerMaskTextureDataEntities);
    return AModules_ClothesSuitInstance_BeginBodyMaskCovers(AvatarHelper::bodyMaskRTSize, masks.data(),
                                                            static_cast<std::uint32_t>(masks.size()), kept.colorDigest,
                                                            KeptPath(kept));
}

bool AvatarClothesSuitInstance::BodyMaskCoversDecoded() {
    return AModules_ClothesSuitInstance_AreBodyMaskCoversDecoded();
}

// The alpha texture may be null and is then passed as 0; the colour texture has no such
// substitute.
Handle<Texture> AvatarClothesSuitInstance::UpdateBodyMaskTextureWithColorAndAlpha(const Handle<Texture>& srcColorApha,
                                                                                  const Handle<Texture>& srcAlphaTex,
                                                                                  const KeptMask& kept) {
    return DrawMask(*this, kBodyMaskKey, kBodyMaskName, srcColorApha, [&] {
        return AModules_ClothesSuitInstance_UpdateMaskTextureWithColorAndAlpha(
            nativeHandle(), kBodyMaskKey, srcColorApha->nativeTexture(), srcAlphaTex ? srcAlphaTex->nativeTexture() : 0,
            kept.colorDigest, KeptPath(kept));
    });
}

Handle<Texture> AvatarClothesSuitInstance::UpdateClothesMaskTexture(const AvatarClothesSuitSlotTrait& trait,
                                                                    std::uint32_t targetLayerID,
                                                                    const Handle<Texture>& targetLayerTex,
                                                                    std::span<const std::uint32_t> upperLayers,
                                                                    const KeptMask& kept) {
    const auto key = static_cast<std::uint32_t>(trait.clothesMaskTextureFieldId());
    // The layer's name is read before DrawMask starts, so `targetLayerTex` must be non-null even
    // if no target can be made. A texture named "top" gives "top_clothesMask".
    return DrawMask(*this, key, targetLayerTex->name() + "_clothesMask", targetLayerTex, [&] {
        return AModules_ClothesSuitInstance_UpdateClothesMaskTexture(
            nativeHandle(), key, targetLayerID, targetLayerTex->nativeTexture(), kept.colorDigest, upperLayers.data(),
            static_cast<std::uint32_t>(upperLayers.size()), KeptPath(kept));
    });
}
