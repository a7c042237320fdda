#pragma once

#include "tessil/api/document.h"
#include "tessil/data/PrimaryData.h"
#include "tessil/skin/SkinPainter.h"
#include "tessil/texture/TextureFamily.h"

namespace tessil {

/// The native side of a worn suit, made by the wardrobe. Main thread only.
struct ClothesSuit final : Object {
    /// Made on first use, because a suit may be made on a worker.
    Ptr<TextureFamily> masks;
};

/// What the library knows of one avatar. Main thread only.
struct Document final : Object {
    /// Made on first use, as the standard avatar's.
    const Ptr<DataObject<PrimaryData>>& primary();
    SkinLook look();

    Document() { textures->DigestPixelsOf(TessilDocumentTexture_HeadOriginal); }

    /// Draws the family's texture under a TessilDocumentTexture key. Throws when there is none, or it is the original.
    /// The files of the stem `keptIn`, unless empty, keep the last drawings of the texture (see KeptPicture): a
    /// drawing of the same look is taken from there, and another is kept there. Either way the texture gets the digest
    /// of its look; drawn without a stem, none.
    void Draw(uint32_t key, const std::string& keptIn = {});

    /// All that the drawing of the texture under `key` depends on; empty when that cannot be told.
    std::vector<uint32_t> DrawingKey(uint32_t key);

    uint32_t flags = 0;
    Ptr<TextureFamily> textures = New<TextureFamily>();
    // Each may be null.
    Ptr<DataObject<PrimaryData>> primaryData;
    Ptr<Object> detectedFaceShape;
    Ptr<ClothesSuit> suit;

    // What the skin editors keep from one redraw to the next. A panel makes an editor each time it opens, so they stay
    // with the document and each new editor starts from them. Each may be null.
    std::unique_ptr<SkinPainter::Retouch> retouch;
    std::unique_ptr<SkinPainter::BodyTone> bodyTone;
};

} // namespace tessil
