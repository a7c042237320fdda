#include "tessil/api/shaping.h"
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
    GLuint bodySkinMask = 0;
    std::unique_ptr<SkinPainter::Retouch> retouch;
    std::unique_ptr<SkinPainter::BodyTone> bodyTone;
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

} // namespace

} // namespace tessil

using namespace tessil;

TessilHandle AModules_PiFuEditor_New() {
    return Guard([]() -> TessilHandle { return New<SkinEditor>().Detach(); });
}

TessilSkinEditorTargets AModules_PiFuEditor_Initialize(TessilHandle editor, TessilHandle document, uint32_t headTex,
                                                       uint32_t bodyTex, uint32_t bodySkinMaskTex) {
    return Guard([&]() -> TessilSkinEditorTargets {
        auto& self = Cast<SkinEditor>(editor);
        auto& owner = Cast<Document>(document);
        if (!IsTexture(headTex) || !IsTexture(bodyTex))
            throw std::invalid_argument("the skin editor needs a head and a body target");
        self.document = &owner;
        self.head = headTex;
        self.body = bodyTex;
        self.bodySkinMask = bodySkinMaskTex;
        return {.headTex = headTex, .bodyTex = bodyTex};
    });
}

void AModules_PiFuEditor_ProcessRT(TessilHandle editor, float dermabrasionStrength, float whitenStrength) {
    Guard([&] {
        auto& self = Cast<SkinEditor>(editor);
        if (!self.document)
            return;
        const gl::StateGuard state;
        SkinLook look = self.document->look();
        look.smoothing = std::clamp(dermabrasionStrength, 0.0f, 1.0f);
        look.whitening = std::clamp(whitenStrength, 0.0f, 1.0f);
        if (IsTexture(self.head)) {
            if (!self.retouch || !self.retouch->Fits(look, self.head))
                self.retouch = std::make_unique<SkinPainter::Retouch>(look, self.head);
            SkinPainter::DrawHead(self.head, look, *self.retouch);
            gl::GenerateMips(self.head);
        }
        if (IsTexture(self.body)) {
            if (!self.bodyTone || !self.bodyTone->Fits(look))
                self.bodyTone = std::make_unique<SkinPainter::BodyTone>(look);
            const GLuint mask = IsTexture(self.bodySkinMask) ? self.bodySkinMask : 0;
            SkinPainter::DrawBody(self.body, look, *self.bodyTone, mask);
            gl::GenerateMips(self.body);
            // The mask is what the body shows again after a rebuild that keeps it, so it takes the edited colour; its
            // alpha, now also the target's, stays as it was.
            if (mask != 0 && IsDrawable(mask)) {
                gl::Canvas(mask).Copy(self.body);
                gl::GenerateMips(mask);
            }
        }
    });
}

void AModules_PiFuEditor_Destroy(TessilHandle editor) {
    Object_UnRef(editor);
}
