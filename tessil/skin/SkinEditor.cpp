#include "tessil/api/document.h"
#include "tessil/api/shaping.h"
#include "tessil/api/wardrobe.h"
#include "tessil/gl/Canvas.h"
#include "tessil/gl/StateGuard.h"
#include "tessil/gl/Texture.h"
#include "tessil/skin/Document.h"

#include <algorithm>
#include <memory>

namespace tessil {

namespace {

struct SkinEditor final : Object {
    Ptr<Document> document;
    GLuint head = 0;
    GLuint body = 0;
};

/// Render targets and plain RGBA uploads; a compressed mask, as a stored one may be, cannot be drawn into.
bool IsDrawable(GLuint name) {
    const PixelFormat format = gl::Describe(name).format;
    return format == PixelFormat::Unknown || format == PixelFormat::Rgba32;
}

/// Engine textures are names that the engine may delete at any time. Whatever name then answers is no longer ours to
/// draw into, so a missing one is skipped rather than recreated.
bool IsTexture(GLuint name) {
    return name != 0 && gl::Describe(name).width != 0;
}

/// The suit's body mask as it is now: a take-on that changes the garments draws a new one.
GLuint BodySkinMask(const Document& document) {
    const TextureFamily::Texture* mask =
        document.suit && document.suit->masks ? document.suit->masks->Find(TessilSuitMask_BodySkin) : nullptr;
    return mask && IsTexture(mask->info.texHandle) ? mask->info.texHandle : 0;
}

/// Whether the targets are the textures that the document's avatar is built from.
bool DrawsDocumentTextures(const SkinEditor& editor) {
    const auto isKey = [&](uint32_t key, GLuint name) {
        const TextureFamily::Texture* texture = editor.document->textures->Find(key);
        return texture && texture->info.texHandle == name;
    };
    return isKey(TessilDocumentTexture_HeadCurrent, editor.head) &&
           isKey(TessilDocumentTexture_BodyCurrent, editor.body);
}

/// Makes what every redraw needs and neither strength changes, the retouched face and the body's tone, unless the
/// document already keeps them for its look as it is now.
void Prepare(const SkinEditor& editor) {
    SkinLook look = editor.document->look();
    // At full strength, so that the retouch holds the smoothed face whatever strength a redraw asks for.
    look.smoothing = 1;
    if (IsTexture(editor.head)) {
        auto& retouch = editor.document->retouch;
        if (!retouch || !retouch->Fits(look, editor.head))
            retouch = std::make_unique<SkinPainter::Retouch>(look, editor.head);
    }
    if (IsTexture(editor.body)) {
        auto& tone = editor.document->bodyTone;
        if (!tone || !tone->Fits(look))
            tone = std::make_unique<SkinPainter::BodyTone>(look);
    }
}

} // namespace

} // namespace tessil

using namespace tessil;

TessilHandle AModules_PiFuEditor_New() {
    return Guard([]() -> TessilHandle { return New<SkinEditor>().Detach(); });
}

// The body mask is looked up in the document's suit at each draw.
TessilSkinEditorTargets AModules_PiFuEditor_Initialize(TessilHandle editor, TessilHandle document, uint32_t headTex,
                                                       uint32_t bodyTex, uint32_t /*bodySkinMaskTex*/) {
    return Guard([&]() -> TessilSkinEditorTargets {
        auto& self = Cast<SkinEditor>(editor);
        auto& owner = Cast<Document>(document);
        if (!IsTexture(headTex) || !IsTexture(bodyTex))
            throw std::invalid_argument("the skin editor needs a head and a body target");
        self.document = &owner;
        self.head = headTex;
        self.body = bodyTex;
        // Entering the panel pays for the slow part, so that no move of a slider does.
        const gl::StateGuard state;
        Prepare(self);
        return {.headTex = headTex, .bodyTex = bodyTex};
    });
}

void AModules_PiFuEditor_ProcessRT(TessilHandle editor, float dermabrasionStrength, float whitenStrength) {
    Guard([&] {
        auto& self = Cast<SkinEditor>(editor);
        if (!self.document)
            return;
        const gl::StateGuard state;
        // Only when the face, its eyebrows or a brightness changed since the last draw.
        Prepare(self);
        SkinLook look = self.document->look();
        look.smoothing = std::clamp(dermabrasionStrength, 0.0f, 1.0f);
        look.whitening = std::clamp(whitenStrength, 0.0f, 1.0f);
        // The strengths are not the document's until it is saved.
        for (const GLuint drawn : {self.head, self.body})
            self.document->textures->Forget(drawn);
        if (IsTexture(self.head)) {
            SkinPainter::DrawHead(self.head, look, *self.document->retouch);
            gl::GenerateMips(self.head);
        }
        if (IsTexture(self.body)) {
            const GLuint mask = BodySkinMask(*self.document);
            SkinPainter::DrawBody(self.body, look, *self.document->bodyTone, mask);
            gl::GenerateMips(self.body);
            // The mask is what the body shows again after a rebuild that keeps it, so it takes the edited colour; its
            // alpha, now also the target's, stays as it was. Targets of the editor's own die at that rebuild, and the
            // face with them, so the body then has to lose the edit too.
            if (mask != 0 && IsDrawable(mask) && DrawsDocumentTextures(self)) {
                gl::Canvas(mask).Copy(self.body);
                gl::GenerateMips(mask);
            }
        }
    });
}

void AModules_PiFuEditor_Destroy(TessilHandle editor) {
    Object_UnRef(editor);
}
