/*
 * Gathers a document's original face, numbers and flags into one look and draws the document's
 * textures from it. Draw takes a matching drawing from the kept files when the drawing's key can
 * be told, and otherwise has SkinPainter paint it and keeps the result. The exported functions at
 * the end turn handles into objects and run inside Guard. State is shared through the Document
 * alone, so a changed number or flag shows in a texture only once that texture is drawn again.
 */
#include "tessil/skin/Document.h"

#include "tessil/api/document.h"
#include "tessil/skin/StandardSkin.h"
#include "tessil/texture/KeptPicture.h"

namespace tessil {

const Ptr<DataObject<PrimaryData>>& Document::primary() {
    if (!primaryData)
        primaryData = New<DataObject<PrimaryData>>();
    return primaryData;
}

// Without an original the standard head stands in, with revision 0. Smoothing and whitening are
// held to 0 to 1, so a stored 1.3 becomes 1, while the two brightness factors pass through as they
// are.
SkinLook Document::look() {
    const TextureFamily::Texture* original = textures->Find(TessilDocumentTexture_HeadOriginal);
    const auto& numbers = primary()->value().floats;
    return {.face = original ? original->info.texHandle : StandardSkin::Texture(StandardSkin::Map::Head),
            .faceRevision = original ? original->revision : 0,
            .faceBrightness = numbers[ADE_PrimaryField_FaceBrightMultiply],
            .bodyBrightness = numbers[ADE_PrimaryField_BodyBrightMultiply],
            .smoothing = std::clamp(numbers[ADE_PrimaryField_DemobrasionBilateral], 0.0f, 1.0f),
            .whitening = std::clamp(numbers[ADE_PrimaryField_Whiten], 0.0f, 1.0f),
            .hideEyebrows = (flags & TessilDocumentFlag_HideEyebrow) != 0};
}

namespace {

/// Changes whenever the painter draws other pixels from the same look, so that no drawing kept before is taken for one
/// that it would make now.
constexpr uint32_t kPainterRevision = 1;
/// For each texture: the same look with and without the face's own eyebrows.
constexpr size_t kKeptDrawings = 2;

} // namespace

std::vector<uint32_t> Document::DrawingKey(uint32_t key) {
    const TextureFamily::Texture* original = textures->Find(TessilDocumentTexture_HeadOriginal);
    // Pixels that the engine or the library filled in place are known by their revision only, within the process.
    if (original && original->digest == 0)
        return {};
    const TessilTextureInfo& info = textures->At(key);
    const SkinLook drawn = look();
    using KeptPicture::Word;
    // The face's handle and revision mean nothing to another process, so the digest of its pixels
    // takes their place here. A document without an original gets the words 0 and 0, which no
    // original can give, since a digest of 0 has already returned an empty key. Whatever else
    // comes to change the pixels of a drawing has to be added to this list, or a stale drawing
    // would be restored.
    return {kPainterRevision,
            key,
            info.width,
            info.height,
            original != nullptr,
            original ? original->digest : 0,
            StandardSkin::Digest(),
            Word(drawn.faceBrightness),
            Word(drawn.bodyBrightness),
            Word(drawn.smoothing),
            Word(drawn.whitening),
            drawn.hideEyebrows};
}

void Document::Draw(uint32_t key, const std::string& keptIn) {
    using namespace SkinPainter;
    const TessilTextureInfo& info = textures->At(key);
    const GLuint target = info.texHandle;
    const std::vector<uint32_t> drawing = keptIn.empty() ? std::vector<uint32_t>() : DrawingKey(key);
    // Cleared before anything is drawn: if the painter throws, the texture must not go on carrying
    // the digest of its earlier pixels.
    textures->SetDigest(key, 0);
    if (!drawing.empty() && KeptPicture::Restore(keptIn, drawing, target)) {
        textures->SetDigest(key, KeptPicture::Digest(drawing));
        if (info.mipCount > 1)
            gl::GenerateMips(target);
        return;
    }
    switch (key) {
    case TessilDocumentTexture_HeadImage:
        // Only the front face's rectangle of the head's layout, stretched over the whole target.
        DrawHead(target, look(), StandardSkin::Rectangle(StandardSkin::Region::FrontFace));
        break;
    case TessilDocumentTexture_HeadCurrent: DrawHead(target, look()); break;
    case TessilDocumentTexture_BodyCurrent: DrawBody(target, look()); break;
    case TessilDocumentTexture_HeadNormal: DrawNormals(target, look()); break;
    case TessilDocumentTexture_HeadSpec: DrawSurface(target, look(), SurfaceChannels::Specular); break;
    case TessilDocumentTexture_HeadGloss: DrawSurface(target, look(), SurfaceChannels::Gloss); break;
    case TessilDocumentTexture_HeadGMSA: DrawSurface(target, look(), SurfaceChannels::All); break;
    default: throw std::invalid_argument("a document cannot draw its texture " + std::to_string(key));
    }
    if (!drawing.empty()) {
        KeptPicture::Keep(keptIn, drawing, target, kKeptDrawings);
        textures->SetDigest(key, KeptPicture::Digest(drawing));
    }
    // The mip count is not part of the key, so the smaller levels are made anew on both paths,
    // after a restore as after a painting.
    if (info.mipCount > 1)
        gl::GenerateMips(target);
}

} // namespace tessil

using namespace tessil;

TessilHandle AModules_AvatarData_New() {
    return Guard([]() -> TessilHandle { return New<Document>().Detach(); });
}

uint32_t AModules_AvatarData_GetRuntimeFlags(TessilHandle document) {
    return Guard([&] { return Cast<Document>(document).flags; });
}

void AModules_AvatarData_SetRuntimeFlags(TessilHandle document, uint32_t flags) {
    Guard([&] {
        auto& self = Cast<Document>(document);
        // The exclusive or leaves just the bits that differ: flags going from 5 to 4 give 1, and
        // setting the same flags twice gives 0 and draws nothing. The new flags are stored first
        // because Draw reads them through look().
        const uint32_t changed = std::exchange(self.flags, flags) ^ flags;
        // Materials already show this texture, and nobody asks for it again.
        if ((changed & TessilDocumentFlag_HideEyebrow) && self.textures->Find(TessilDocumentTexture_HeadCurrent) &&
            self.textures->Find(TessilDocumentTexture_HeadOriginal))
            self.Draw(TessilDocumentTexture_HeadCurrent);
    });
}

TessilHandle AModules_AvatarData_GetTextureFamily(TessilHandle document) {
    // The copied Ptr is detached, so the caller receives a reference of its own and the document
    // keeps the one it has.
    return Guard([&]() -> TessilHandle { return Ptr(Cast<Document>(document).textures).Detach(); });
}

TessilHandle AModules_AvatarData_GetPrimaryData(TessilHandle document) {
    return Guard([&]() -> TessilHandle { return Ptr(Cast<Document>(document).primary()).Detach(); });
}

void AModules_AvatarData_SetPrimaryData(TessilHandle document, TessilHandle primaryData) {
    Guard([&] {
        // A null handle drops the present numbers, and the next call of primary() then makes a
        // fresh object.
        Cast<Document>(document).primaryData = primaryData ? &Cast<DataObject<PrimaryData>>(primaryData) : nullptr;
    });
}

void AModules_AvatarData_SetDetectedFaceShapeData(TessilHandle document, TessilHandle faceShape) {
    Guard([&] { Cast<Document>(document).detectedFaceShape = faceShape; });
}

void AModules_AvatarData_SetClothesSuitInstance(TessilHandle document, TessilHandle suit) {
    Guard([&] { Cast<Document>(document).suit = suit ? &Cast<ClothesSuit>(suit) : nullptr; });
}

TessilTextureInfo AModules_AvatarData_BuildTexture(TessilHandle document, uint32_t key, const char* keptIn) {
    return Guard([&] {
        auto& self = Cast<Document>(document);
        // A std::string must not be made from a null pointer, so null becomes the empty stem,
        // which neither restores nor keeps a drawing.
        self.Draw(key, keptIn ? keptIn : "");
        return self.textures->At(key);
    });
}

TessilTextureInfo AModules_AvatarData_BuildShapeTextureExcludeEyebrow(TessilHandle document, uint32_t key,
                                                                      uint32_t sourceTexture) {
    return Guard([&] {
        using enum StandardSkin::Region;
        // Indexed by the distance from the first shape key, so the order must follow the keys: the
        // first key plus 2 gives Cheek. A key past the sixth makes at() throw, as does one below
        // the first, whose difference wraps round to a huge unsigned number.
        constexpr std::array kRegions{Mouth, FrontFace, Cheek, FrontFace, FrontFace, Eyeliner};
        const TessilTextureInfo target = Cast<Document>(document).textures->At(key);
        SkinPainter::DrawShapeWithoutEyebrows(
            target.texHandle, sourceTexture,
            StandardSkin::Rectangle(kRegions.at(key - TessilDocumentTexture_FirstShape)));
        return target;
    });
}

// Here the target is a texture name, not a key of the family. The result is true whenever the
// drawing does not throw.
bool AModules_AvatarData_UpdateEyelidRT(TessilHandle document, uint32_t target, uint32_t baseTexture) {
    return Guard([&] {
        SkinPainter::DrawRetinted(target, Cast<Document>(document).look(), baseTexture);
        return true;
    });
}
