/*
 * Reads and writes a texture description that lives in the native library, with the name and the
 * buffer cached on this side. The numbers go through Get and Set, which skip the library when
 * there is no handle. A changed name is read back from the library, while the buffer cache takes
 * the new chunk at once. Decompression changes only the native side, so a cached buffer may differ
 * from what holdsPixels judges.
 */
#include "document/entities/TextureDataEntity.h"

#include "engine/graphics/TextureFormat.h"
#include "io/Utility.h"
#include "tessil/api/texture.h"

namespace ADE {

namespace {

std::uint32_t Get(TessilHandle handle, std::uint32_t (*get)(TessilHandle)) {
    return handle ? get(handle) : 0;
}

void Set(TessilHandle handle, void (*set)(TessilHandle, std::uint32_t), std::uint32_t value) {
    if (handle)
        set(handle, value);
}

} // namespace

TextureDataEntity::TextureDataEntity() : TextureDataEntity(ADE_TextureDataEntity_New()) {}

TextureDataEntity::TextureDataEntity(TessilHandle handle) : NativeDataEntity(handle, "TextureDataEntity.New") {}

// The buffer setter also caches the file, so textureBuffer() then returns this very chunk.
Ref<TextureDataEntity> TextureDataEntity::FromImageFile(Ref<AIO::DataChunk> file) {
    auto entity = MakeRef<TextureDataEntity>();
    entity->setWidth(1);
    entity->setHeight(1);
    entity->setFormat(static_cast<std::uint32_t>(engine::TextureFormat::RGBA32));
    entity->setMipCount(1);
    entity->setTextureBuffer(std::move(file));
    return entity;
}

int TextureDataEntity::width() const {
    return static_cast<int>(Get(nativeHandle(), ADE_TextureDataEntity_GetWidth));
}
int TextureDataEntity::height() const {
    return static_cast<int>(Get(nativeHandle(), ADE_TextureDataEntity_GetHeight));
}
std::uint32_t TextureDataEntity::format() const {
    return Get(nativeHandle(), ADE_TextureDataEntity_GetFormat);
}
int TextureDataEntity::mipCount() const {
    return static_cast<int>(Get(nativeHandle(), ADE_TextureDataEntity_GetMipCount));
}

void TextureDataEntity::setWidth(int value) {
    Set(nativeHandle(), ADE_TextureDataEntity_SetWidth, value);
}
void TextureDataEntity::setHeight(int value) {
    Set(nativeHandle(), ADE_TextureDataEntity_SetHeight, value);
}
void TextureDataEntity::setFormat(std::uint32_t value) {
    Set(nativeHandle(), ADE_TextureDataEntity_SetFormat, value);
}
void TextureDataEntity::setMipCount(int value) {
    Set(nativeHandle(), ADE_TextureDataEntity_SetMipCount, value);
}

std::string TextureDataEntity::name() const {
    // An empty name counts as cached too, because the optional tells it from one not yet read.
    if (!_Name && nativeHandle()) {
        char buffer[TESSIL_TEXTURE_NAME_CAPACITY];
        _Name.emplace(buffer, ADE_TextureDataEntity_GetName(nativeHandle(), buffer, sizeof buffer));
    }
    return _Name.value_or("");
}

void TextureDataEntity::setName(const std::string& value) {
    if (!nativeHandle())
        return;
    ADE_TextureDataEntity_SetName(nativeHandle(), value.c_str());
    // Dropped instead of replaced, so that the next read gets the name as the library keeps it.
    _Name.reset();
}

Ref<AIO::DataChunk> TextureDataEntity::textureBuffer() const {
    if (!_TextureBuffer && nativeHandle())
        _TextureBuffer = MakeRef<AIO::DataChunk>(ADE_TextureDataEntity_GetData(nativeHandle()));
    return _TextureBuffer;
}

// Null clears the cache and, while there is a handle, the native buffer.
void TextureDataEntity::setTextureBuffer(Ref<AIO::DataChunk> value) {
    // Nothing cached does not mean that the native side has nothing, so clearing always goes through.
    if (value && value == _TextureBuffer)
        return;
    _TextureBuffer = std::move(value);
    if (nativeHandle())
        ADE_TextureDataEntity_SetData(nativeHandle(), _TextureBuffer ? _TextureBuffer->nativeHandle() : nullptr);
}

bool TextureDataEntity::holdsPixels() const {
    return nativeHandle() && ADE_TextureDataEntity_HoldsPixels(nativeHandle());
}

void TextureDataEntity::DecompressNative() {
    if (nativeHandle())
        ADE_TextureDataEntity_Decompress(nativeHandle());
}

void TextureDataEntity::OnDestroy() {
    // Gives up the chunk now, as references may keep the destroyed entity itself alive. A cached
    // name stays readable.
    _TextureBuffer = nullptr;
    NativeDataEntity::OnDestroy();
}

} // namespace ADE

bool ABase::Utility::IsNullOrEmpty(const ADE::TextureDataEntity* texture) {
    return !texture || IsNullOrEmpty(texture->textureBuffer());
}
