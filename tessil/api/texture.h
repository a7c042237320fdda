/* tessil: textures. docs/textures.md describes the formats.
 *
 * Texture entities may be used on any thread, by one at a time. Everything else is for the main thread: it works in
 * the OpenGL context that is current there and leaves its state as it found it.
 */
#pragma once

#include "tessil/api/io.h"

/* A GPU texture. `texHandle` is its OpenGL name, 0 for none. */
typedef struct TessilTextureInfo {
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t mipCount;
    uint32_t texHandle;
} TessilTextureInfo;

/* The render system. `issueRenderEvent` must run `function(eventId)` where the engine's context is current. */

typedef void (*TessilIssueRenderEvent)(void (*function)(int), int eventId);

/* Compressed formats that are not among `hardwareFormats` are decoded before they are uploaded. */
TESSIL_API void RenderSystem_Initialize(const uint32_t* hardwareFormats, uint32_t hardwareFormatsCount,
                                        float colorTemperature, TessilIssueRenderEvent issueRenderEvent);
/* True from the first render event until the library shuts down. */
TESSIL_API bool RenderSystem_IsInitialized(void);
/* How many PNG or JPEG files have been decoded to pixels in this process, on any thread. */
TESSIL_API uint64_t RenderSystem_GetImageFilesDecoded(void);

/* Texture entities: a description with a buffer of pixels, or of a PNG or JPEG file. They are serialisable. */

TESSIL_API TessilHandle ADE_TextureDataEntity_New(void);
TESSIL_API uint32_t ADE_TextureDataEntity_GetWidth(TessilHandle entity);
TESSIL_API uint32_t ADE_TextureDataEntity_GetHeight(TessilHandle entity);
TESSIL_API uint32_t ADE_TextureDataEntity_GetFormat(TessilHandle entity);
TESSIL_API uint32_t ADE_TextureDataEntity_GetMipCount(TessilHandle entity);
TESSIL_API void ADE_TextureDataEntity_SetWidth(TessilHandle entity, uint32_t value);
TESSIL_API void ADE_TextureDataEntity_SetHeight(TessilHandle entity, uint32_t value);
TESSIL_API void ADE_TextureDataEntity_SetFormat(TessilHandle entity, uint32_t value);
TESSIL_API void ADE_TextureDataEntity_SetMipCount(TessilHandle entity, uint32_t value);

/* A name is cut to 128 UTF-16 units, which take at most so many bytes of UTF-8. */
enum { TESSIL_TEXTURE_NAME_CAPACITY = 384 };
/* Copies the name, without a terminator, and returns the number of bytes copied. */
TESSIL_API uint32_t ADE_TextureDataEntity_GetName(TessilHandle entity, char* buffer, uint32_t capacity);
TESSIL_API void ADE_TextureDataEntity_SetName(TessilHandle entity, const char* name);

TESSIL_API TessilChunk ADE_TextureDataEntity_GetData(TessilHandle entity);
/* A null chunk clears the buffer. */
TESSIL_API void ADE_TextureDataEntity_SetData(TessilHandle entity, TessilHandle chunk);
/* Whether the description is valid and the buffer long enough for it. */
TESSIL_API bool ADE_TextureDataEntity_HoldsPixels(TessilHandle entity);
/* Turns a PNG or JPEG file into pixels and describes them. Returns whether the entity holds pixels afterwards. */
TESSIL_API bool ADE_TextureDataEntity_Decompress(TessilHandle entity);

/* Families: GPU textures by key. Those that the library made are deleted with their key. */

/* `info` is null if the key was removed, cleared or given another texture before the load ended. */
typedef void (*TessilTextureLoaded)(TessilHandle family, uint32_t key, const TessilTextureInfo* info);

TESSIL_API TessilHandle AModules_TextureFamily_New(void);
/* Enters a texture of the caller's, which must live until its key is removed. */
TESSIL_API void AModules_TextureFamily_SetExternalTexture(TessilHandle family, uint32_t key, uint32_t texture,
                                                          uint32_t mipCount, bool isRenderTarget);
TESSIL_API void AModules_TextureFamily_RemoveTexture(TessilHandle family, uint32_t key);
TESSIL_API void AModules_TextureFamily_ClearTextures(TessilHandle family);
/* Draws another texture over the key's. */
TESSIL_API bool AModules_TextureFamily_UpdateTexture(TessilHandle family, uint32_t key, uint32_t sourceTexture);
/* A digest of the pixels of the key's texture, by which what is drawn from them can be kept; 0 when the family cannot
 * tell, or holds no texture under the key. A texture loaded from an entity has one. */
TESSIL_API uint32_t AModules_TextureFamily_GetPixelsDigest(TessilHandle family, uint32_t key);
/* Fills the key's texture or, if that cannot hold the entity, replaces it by one of the library's. A failure removes
 * the key. With `ignoreMips` only the top level is loaded and sampled. */
TESSIL_API TessilTextureInfo AModules_TextureFamily_LoadTextureWithDataEntity(TessilHandle family, uint32_t key,
                                                                              TessilHandle entity, bool ignoreMips);
/* The same for the entity as it is now, decoded in the background. Calls back once, unless another load of the key or
 * a shutdown comes first. */
TESSIL_API void AModules_TextureFamily_AsyncLoadTextureWithDataEntity(TessilHandle family, uint32_t key,
                                                                      TessilHandle entity, bool ignoreMips,
                                                                      TessilTextureLoaded callback);

/* The encoder makes an entity of a GPU texture: PNG with alpha, JPEG without. Quality runs from 0 (fast) to 2 (best).
 */

/* `entity` carries a reference for the callee and is null on failure. */
typedef void (*TessilTextureSaved)(uint64_t ticket, TessilHandle entity);

TESSIL_API TessilHandle AModules_TextureSaver_SyncSave(uint32_t texture, const char* name, bool hasAlpha,
                                                       uint32_t mipCount, int32_t quality);
/* Reads the pixels during the call and encodes them in the background. `ticket` is handed back. */
TESSIL_API void AModules_TextureSaver_AsyncSave(uint32_t texture, const char* name, bool hasAlpha, uint32_t mipCount,
                                                int32_t quality, uint64_t ticket, TessilTextureSaved callback);
