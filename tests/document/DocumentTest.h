/*
 * Gives document tests their common ground: textures made from a colour function, the saved bytes
 * of an entity, colour lookup in a picture, and a fixture with a running GameInit and an empty
 * document. Painted produces the texture entities, and FileOf turns such an entity into the bytes
 * a message or cache file would carry.
 */
#pragma once

#include "app/GameInit.h"
#include "document/AvatarData.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/graphics/Texture.h"
#include "io/ASerialization.h"
#include "tests/support/GraphicsTest.h"

namespace test {

/// A square texture whose colour at each texel's centre is `paint(uv)`.
inline Ref<ADE::TextureDataEntity> Painted(int size, const std::function<Color(Vec2)>& paint) {
    Bytes pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Half a texel is added to reach the centre: with a size of 4, the first column
            // samples u = 0.125.
            const Color colour = paint((Vec2(x, y) + 0.5f) / static_cast<float>(size));
            // Channels are rounded to bytes, so 0.6 becomes 153. Nothing is clamped, so paint has
            // to stay within 0 to 1.
            for (int channel = 0; channel < 4; ++channel)
                pixels.push_back(static_cast<std::uint8_t>(std::lround(colour[channel] * 255)));
        }
    }
    auto texture = ADE::TextureDataEntity::FromImageFile(MakeRef<AIO::DataChunk>(std::move(pixels)));
    // The chunk holds bare texels, so the size has to be given separately.
    texture->setWidth(size);
    texture->setHeight(size);
    return texture;
}

inline Ref<ADE::TextureDataEntity> Plain(Color colour) {
    return Painted(4, [=](Vec2) { return colour; });
}

template <class Entity>
Bytes FileOf(const Ref<Entity>& entity) {
    return AIO::ASerialization::SaveToDataChunk(entity)->ToBytes();
}

// Both coordinates must stay below 1; at 1 the index would equal the width or height.
inline Color At(const Picture& picture, float u, float v) {
    return picture.at(static_cast<int>(u * static_cast<float>(picture.width)),
                      static_cast<int>(v * static_cast<float>(picture.height)));
}

/// A started module, which has given up fetching its configuration, and an empty document.
class DocumentTest : public GraphicsTest {
protected:
    using Index = AvatarData::TextureIndex;

    DocumentTest() {
        package.Write("resources/Config/config.json", "{}");
        gameInit->appName = "tests";
        EXPECT_TRUE(FramesUntil([this] { return std::ranges::count(host.BoxContents(), "NetGeneralError") > 0; }));
        // Forgets the requests made while starting, so a test sees only its own.
        host.sent.clear();
    }

    Handle<GameInit> gameInit = Node::Create()->AddComponent<GameInit>();
    Ref<AvatarData> document = MakeRef<AvatarData>("user", "role", "avatar");
};

} // namespace test
