#pragma once

#include "core/AsyncResultBox.h"
#include "io/DataChunk.h"
#include "io/FileInfo.h"

namespace ADE {
class TextureDataEntity;
}
namespace engine {
class Texture;
}

/// Encodes engine textures into texture entities, which every platform can load. The pixels are read during the call,
/// so the texture may change or go while a background encoding runs. Main thread only.
namespace AModules::TextureSaver {

enum class Quality { Fast, Medium, Best };

using EntityCallback = std::function<void(const Ref<ADE::TextureDataEntity>&)>;
using ChunkCallback = std::function<void(const Ref<AIO::DataChunk>&)>;
using EncryptMethod = AIO::FileInfo::EncryptMethod;

Quality quality();
void setQuality(Quality quality);

/// Lossless with alpha, lossy without. Throws OutOfMemoryError when the encoding fails.
Ref<ADE::TextureDataEntity> SyncSave(const Handle<engine::Texture>& nativeTex, bool hasAlpha);
Ref<AIO::DataChunk> SyncSaveToDataChunk(const Handle<engine::Texture>& nativeTex, bool hasAlpha,
                                        AIO::ResourcePlatform resourcePlatform,
                                        EncryptMethod encryptMethod = EncryptMethod::None);

/// Calls back once; with none after a failure or a shutdown, which is also recorded in `resultBox`, if there is one.
/// Throws DuplicateKeyError while the same texture is being encoded.
void AsyncSave(ResultBoxPtr resultBox, const Handle<engine::Texture>& nativeTex, bool hasAlpha,
               EntityCallback callback);
void AsyncSaveToDataChunk(const ResultBoxPtr& resultBox, const Handle<engine::Texture>& nativeTex, bool hasAlpha,
                          AIO::ResourcePlatform resourcePlatform, ChunkCallback callback,
                          EncryptMethod encryptMethod = EncryptMethod::None);

/// Ends every pending encoding with none.
void Shutdown();

} // namespace AModules::TextureSaver
