#include "tessil/api/wardrobe.h"
#include "tessil/core/Environment.h"
#include "tessil/core/Object.h"
#include "tessil/gl/Pass.h"
#include "tessil/io/Crc.h"
#include "tessil/skin/Document.h"
#include "tessil/texture/KeptPicture.h"
#include "tessil/texture/TextureFamily.h"
#include "tessil/wardrobe/SkinMaskGenerator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

namespace tessil {
namespace {

gl::Pass g_cut(R"(
    layout(binding = 0) uniform sampler2D colour;
    layout(binding = 1) uniform sampler2D visibility;
    void main() {
        result = texture(colour, uv);
        result.a *= smoothstep(0.4, 0.6, texture(visibility, uv).r);
    })");

gl::Pass g_combine(R"(
    layout(binding = 0) uniform sampler2D colour;
    layout(binding = 1) uniform sampler2D alpha;
    void main() { result = vec4(texture(colour, uv).rgb, texture(alpha, uv).a); })");

/// The body's own alpha is no mask: the skin editor gives it that of the mask shown while it draws, which the garments
/// worn since may no longer call for.
gl::Pass g_opaque(R"(
    layout(binding = 0) uniform sampler2D colour;
    void main() { result = vec4(texture(colour, uv).rgb, 1.0); })");

/// With a blend that multiplies, this thins the target's alpha and leaves its colour.
gl::Pass g_alphaFactor(R"(
    layout(binding = 0) uniform sampler2D mask;
    void main() { result = vec4(1.0, 1.0, 1.0, texture(mask, uv).r); })");

/// Changes whenever the masks are drawn otherwise from the same colours and garments, so that no mask kept before is
/// taken for one that would be drawn now.
constexpr uint32_t kMaskRevision = 1;
/// Masks kept for the body, the oldest going first: a few take-ons back and forth find theirs.
constexpr size_t kKeptMasks = 4;

/// All that a body mask of that size is drawn from, for a colour of that digest; empty when it cannot be told.
std::vector<uint32_t> BodyMaskKey(uint32_t width, uint32_t height, uint32_t colorDigest,
                                  std::span<const TessilHandle> masks) {
    if (colorDigest == 0)
        return {};
    std::vector<uint32_t> key{kMaskRevision, width, height, colorDigest, static_cast<uint32_t>(masks.size())};
    for (const TessilHandle mask : masks) {
        const TextureEntity& entity = Cast<TextureEntity>(mask);
        const std::optional<uint32_t> crc = entity.buffer ? Crc32(entity.buffer->storage()) : std::nullopt;
        if (!crc)
            return {};
        key.insert(key.end(), {entity.shape.width, entity.shape.height, static_cast<uint32_t>(entity.shape.format),
                               entity.shape.mipCount, *crc});
    }
    return key;
}

std::vector<uint32_t> BodyMaskKey(GLuint target, uint32_t colorDigest, std::span<const TessilHandle> masks) {
    const gl::TopLevel size = gl::Describe(target);
    return BodyMaskKey(size.width, size.height, colorDigest, masks);
}

/// A garment's mask being decoded on the library's threads for the body mask that multiplies it in. Whichever of the
/// worker and the drawing comes to it first decodes it.
struct BegunDecode {
    /// A copy, which shares the stored bytes and tells the drawing's entity by them.
    TextureEntity entity;
    std::promise<std::optional<Pixels>> made;
    std::shared_future<std::optional<Pixels>> result = made.get_future().share();
    std::atomic<bool> claimed{false};

    void Run() {
        if (claimed.exchange(true))
            return;
        try {
            made.set_value(TextureFamily::Prepare(entity, true));
        } catch (...) {
            made.set_value(std::nullopt);
        }
    }
    bool Finished() const { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    bool Decodes(const TextureEntity& other) const {
        return entity.buffer && entity.buffer == other.buffer && entity.shape == other.shape;
    }
};

/// Those that no body mask has taken yet, for the next one drawn, which drops the rest.
struct BegunDecodes final : Service {
    void Shutdown(bool /*clearEverything*/) override { Drop(); }
    /// A worker that has not come to one yet leaves it.
    void Drop() {
        for (const std::shared_ptr<BegunDecode>& decode : begun)
            decode->claimed = true;
        begun.clear();
    }
    std::vector<std::shared_ptr<BegunDecode>> begun;
};
BegunDecodes g_decodes;

/// The pixels of the mask as a body mask's drawing loads them, from a decode begun ahead when there is one.
TessilTextureInfo LoadCover(TextureFamily& uploaded, const TextureEntity& mask) {
    const auto begun = std::ranges::find_if(g_decodes.begun, [&](const auto& decode) { return decode->Decodes(mask); });
    if (begun == g_decodes.begun.end())
        return uploaded.Load(0, mask, true);
    const std::shared_ptr<BegunDecode> decode = *begun;
    g_decodes.begun.erase(begun);
    decode->Run();
    return uploaded.LoadPrepared(0, mask, true, decode->result.get());
}

/// All that a garment's mask is drawn from, for a texture of that digest; empty when it cannot be told.
std::vector<uint32_t> GarmentMaskKey(GLuint target, GLuint texture, uint32_t textureDigest, uint32_t layer,
                                     std::span<const uint32_t> upperLayers) {
    if (textureDigest == 0)
        return {};
    const gl::TopLevel size = gl::Describe(target);
    const gl::TopLevel from = gl::Describe(texture);
    std::vector<uint32_t> key{kMaskRevision,
                              size.width,
                              size.height,
                              textureDigest,
                              from.width,
                              from.height,
                              static_cast<uint32_t>(from.format)};
    const std::vector<uint32_t> hidden = VisibilityKey(layer, upperLayers);
    key.insert(key.end(), hidden.begin(), hidden.end());
    return key;
}

/// Has `draw` fill the target, unless the files of `keptIn` keep what it would draw; keeps what it draws there.
bool DrawKept(GLuint target, const char* keptIn, const std::vector<uint32_t>& key, const std::function<void()>& draw) {
    const bool keeps = keptIn != nullptr && !key.empty();
    if (keeps && KeptPicture::Restore(keptIn, key, target))
        return true;
    draw();
    if (keeps)
        KeptPicture::Keep(keptIn, key, target, kKeptMasks);
    return true;
}

GLuint MaskTarget(TessilHandle suit, uint32_t key) {
    const Ptr<TextureFamily>& masks = Cast<ClothesSuit>(suit).masks;
    if (!masks)
        throw std::logic_error("the suit has no mask to draw into");
    return masks->At(key).texHandle;
}

} // namespace
} // namespace tessil

using namespace tessil;

TessilHandle AModules_ClothesSuitInstance_New() {
    return Guard([] { return New<ClothesSuit>().Detach(); });
}

TessilHandle AModules_ClothesSuitInstance_GetTextureFamily(TessilHandle suit) {
    return Guard([&] {
        Ptr<TextureFamily>& masks = Cast<ClothesSuit>(suit).masks;
        if (!masks)
            masks = New<TextureFamily>();
        return Ptr(masks).Detach();
    });
}

bool AModules_ClothesSuitInstance_UpdateBodyMaskTexture(TessilHandle suit, uint32_t key, uint32_t colorTexture,
                                                        const TessilHandle* masks, uint32_t maskCount,
                                                        uint32_t colorDigest, const char* keptIn) {
    const bool drawn = Guard([&] {
        const GLuint target = MaskTarget(suit, key);
        const std::span covers(masks, maskCount);
        return DrawKept(target, keptIn, BodyMaskKey(target, colorDigest, covers), [&] {
            g_opaque.Draw(target, {colorTexture});
            TextureFamily uploaded;
            for (const TessilHandle mask : covers) {
                g_alphaFactor.Draw(target, {LoadCover(uploaded, Cast<TextureEntity>(mask)).texHandle}, [] {
                    glEnable(GL_BLEND);
                    glBlendEquation(GL_FUNC_ADD);
                    glBlendFunc(GL_DST_COLOR, GL_ZERO);
                });
            }
        });
    });
    // Decodes begun for other masks are not held past this one.
    g_decodes.Drop();
    return drawn;
}

bool AModules_ClothesSuitInstance_BeginBodyMaskCovers(uint32_t size, const TessilHandle* masks, uint32_t maskCount,
                                                      uint32_t colorDigest, const char* keptIn) {
    return Guard([&] {
        const std::span covers(masks, maskCount);
        const std::vector<uint32_t> key = BodyMaskKey(size, size, colorDigest, covers);
        if (keptIn != nullptr && !key.empty() && KeptPicture::Holds(keptIn, key))
            return false;
        bool begun = false;
        for (const TessilHandle mask : covers) {
            const TextureEntity& entity = Cast<TextureEntity>(mask);
            if (!entity.buffer ||
                std::ranges::any_of(g_decodes.begun, [&](const auto& decode) { return decode->Decodes(entity); }))
                continue;
            auto decode = std::make_shared<BegunDecode>();
            decode->entity = entity;
            g_decodes.begun.push_back(decode);
            RunInBackground([decode] { decode->Run(); }, {});
            begun = true;
        }
        return begun;
    });
}

bool AModules_ClothesSuitInstance_AreBodyMaskCoversDecoded() {
    return std::ranges::all_of(g_decodes.begun, &BegunDecode::Finished);
}

bool AModules_ClothesSuitInstance_UpdateMaskTextureWithColorAndAlpha(TessilHandle suit, uint32_t key,
                                                                     uint32_t colorTexture, uint32_t alphaTexture,
                                                                     uint32_t colorDigest, const char* keptIn) {
    return Guard([&] {
        const GLuint target = MaskTarget(suit, key);
        if (alphaTexture != 0) {
            g_combine.Draw(target, {colorTexture, alphaTexture});
            return true;
        }
        return DrawKept(target, keptIn, BodyMaskKey(target, colorDigest, {}),
                        [&] { g_opaque.Draw(target, {colorTexture}); });
    });
}

bool AModules_ClothesSuitInstance_UpdateClothesMaskTexture(TessilHandle suit, uint32_t key, uint32_t targetLayer,
                                                           uint32_t targetTexture, uint32_t targetDigest,
                                                           const uint32_t* upperLayers, uint32_t layerCount,
                                                           const char* keptIn) {
    return Guard([&] {
        const GLuint target = MaskTarget(suit, key);
        const std::span layers(upperLayers, layerCount);
        return DrawKept(target, keptIn, GarmentMaskKey(target, targetTexture, targetDigest, targetLayer, layers), [&] {
            const gl::OwnedTexture visibility(
                LayerVisibility(targetLayer, layers, keptIn ? std::string(keptIn) + ".visible" : ""));
            g_cut.Draw(target, {targetTexture, visibility.name()});
        });
    });
}
