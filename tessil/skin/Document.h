#pragma once

#include "tessil/data/PrimaryData.h"
#include "tessil/skin/SkinPainter.h"
#include "tessil/texture/TextureFamily.h"

namespace tessil {

/// What the library knows of one avatar. Main thread only.
struct Document final : Object {
    /// Made on first use, as the standard avatar's.
    const Ptr<DataObject<PrimaryData>>& primary();
    SkinLook look();

    /// Draws the family's texture under a TessilDocumentTexture key. Throws when there is none, or it is the original.
    void Draw(uint32_t key);

    uint32_t flags = 0;
    Ptr<TextureFamily> textures = New<TextureFamily>();
    // Each may be null.
    Ptr<DataObject<PrimaryData>> primaryData;
    Ptr<Object> detectedFaceShape;
    Ptr<Object> suit;
};

} // namespace tessil
