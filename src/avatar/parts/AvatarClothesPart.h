#pragma once

#include "avatar/parts/AvatarPart.h"

class RuntimeClothesItem;

namespace ADE {
class AvatarClothAnimationSetDataEntity;
class ClothesItem;
class TextureDataEntity;
} // namespace ADE
namespace AModules {
class AvatarCloth;
}
namespace engine {
class Texture;
}

/// Dresses the avatar in the sock, the cloth layers and the shoes of its suit, and has the suit mask what they hide of
/// the skin and of each other. The masks belong to the suit, so a rebuild finds them made.
class AvatarClothesPart final : public AvatarPart {
public:
    AvatarPartType partType() const override { return AvatarPartType::Clothes; }
    void BuildMesh(const Handle<AvatarEx>& avatarEx, AvatarUseCase useCase) override;
    void DestroyMesh() override;

    /// The garments' renderer nodes, bottom first, the sock's too.
    const std::vector<Handle<Node>>& garmentNodes() const { return m_garmentNodes; }

    /// Draws the body's mask of the suit that a build of `document` shows, or takes it from what is kept, as that
    /// build would, so that the build finds it made. Nothing when the suit has one or the build would draw none.
    static void MakeBodyMaskAhead(AvatarData& document);
    /// Begins on tessil's threads what hides each garment that a build of `document` masks under others, unless it is
    /// kept, so that the build takes it finished. The layers whose maps are not kept.
    static std::vector<std::uint32_t> BeginLayerMasksAhead(AvatarData& document);
    /// Begins decoding on tessil's threads the garments' masks that MakeBodyMaskAhead, or the build, multiplies into
    /// the body's mask, unless that is made or kept. Whether it began any.
    static bool BeginBodyMaskAhead(AvatarData& document);
    /// Draws the masks of those of `layers` that the build will draw, as it would, and keeps them for it, so that it
    /// takes them from what is kept; the suit is left without them.
    static void KeepLayerMasksAhead(AvatarData& document, std::span<const std::uint32_t> layers);
    /// Begins on tessil's threads what a build of `document` would otherwise work out on the main thread, the maps of
    /// what its garments hide of each other and the decoding of their masks that the body's multiplies in, and runs
    /// `build` in the first frame after they have finished, which takes them; at once when nothing was begun or there
    /// is no document.
    static void BuildAfterMasksAhead(const Ref<AvatarData>& document, Action build);

private:
    /// The body, which has only a renderer and a mask, or a garment above it.
    struct ClothesLayer {
        /// 0 for a garment that hides nothing beneath it.
        std::uint32_t skinOverlayMask = 0;
        std::shared_ptr<ADE::ClothesItem> item;
        std::shared_ptr<RuntimeClothesItem> runtimeItem;
        Handle<engine::SkinnedMeshRenderer> renderer;
        Handle<engine::Texture> maskTex;
        /// The deformed garment's skinned renderer, which serves only its masks and goes once they are made.
        Handle<engine::SkinnedMeshRenderer> tmpClothRenderer;
    };

    /// A garment that needs a mask and the layers that cover it, as indices into the layers.
    struct DirtyMaskLayerData {
        std::uint32_t targetLayerID = 0;
        std::vector<std::uint32_t> upperLayers;
    };

    void TakeOnClothes(const std::string& partName, const std::shared_ptr<ADE::ClothesItem>& item,
                       const std::shared_ptr<RuntimeClothesItem>& runtimeItem, bool needSkinOverlayMask);
    void CheckClothesSkinMask(AvatarClothesSuitInstance& suit);
    void CheckBodySkinMask(AvatarClothesSuitInstance& suit);
    /// The mask of the body under garments with these masks of what they hide of it, drawn or taken from what is kept.
    static Handle<engine::Texture> DrawBodyMask(AvatarData& document, AvatarClothesSuitInstance& suit,
                                                std::span<const Ref<ADE::TextureDataEntity>> covers);
    std::vector<DirtyMaskLayerData> CheckAndCollectClothesMaskDirtyLayers(const AvatarClothesSuitInstance& suit) const;
    void CheckClothesLayersMasks(AvatarClothesSuitInstance& suit);

    /// Bottom first.
    std::vector<ClothesLayer> _ClothesLayers;
    /// The renderers' nodes, the sock's too.
    std::vector<Handle<Node>> m_garmentNodes;
    /// Of the one garment that the deformation component draws.
    Ref<ADE::AvatarClothAnimationSetDataEntity> clothAnimationSet;
    Handle<AModules::AvatarCloth> _ClothesAnimator;
};
