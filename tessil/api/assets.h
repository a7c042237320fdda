/* tessil: resource archives and the asset cache. Main thread only. */
#pragma once

#include "tessil/api/core.h"

/* An empty archive, to be filled and then stored with AIO_Serialization_SaveToDataChunk. */
TESSIL_API TessilHandle AModules_ResourceArchive_New(void);
/* Each copies the bytes, and fails when the archive has such a file already. */
TESSIL_API bool AModules_ResourceArchive_AddFile(TessilHandle archive, const char* name, const uint8_t* data,
                                                 int32_t length);
TESSIL_API bool AModules_ResourceArchive_AddStandardData(TessilHandle archive, uint32_t dataType, int32_t heelGrade,
                                                         const uint8_t* data, int32_t length);
TESSIL_API bool AModules_ResourceArchive_AddVertMatchData(TessilHandle archive, uint32_t dataType, uint32_t meshCode,
                                                          uint32_t matchMeshCode, const uint8_t* data, int32_t length);

/* Reads the whole stream, whose positions it leaves alone, in place of an earlier archive of that name. False when it
 * is not a whole, undamaged archive. Every shutdown drops an archive that was only ever added with `autoRemove`; the
 * others go with one that clears everything. */
TESSIL_API bool AModules_ResourceManager_AddArchive(const char* name, TessilHandle stream, bool autoRemove);
TESSIL_API bool AModules_ResourceManager_HasArchive(const char* name);
TESSIL_API void AModules_ResourceManager_RemoveArchive(const char* name);

/* Each builds a new object from whichever archive has the data; null when none has. The data of heel grade 0 serves
 * the grades that have none of their own. */
TESSIL_API TessilHandle AModules_ResourceManager_LoadStandardAvatarMeshData(uint32_t dataType, int32_t heelGrade);
TESSIL_API TessilHandle AModules_ResourceManager_LoadStandardAvatarSkeletonData(uint32_t dataType, int32_t heelGrade);
TESSIL_API TessilHandle AModules_ResourceManager_LoadFaceDecalMeshTrianglesData(uint32_t dataType, int32_t heelGrade);
TESSIL_API TessilHandle AModules_ResourceManager_LoadStandardAvatarMeshVertMatchData(uint32_t dataType,
                                                                                     uint32_t meshCode,
                                                                                     uint32_t matchMeshCode);

typedef struct TessilAssetInfo {
    uint32_t ver;
    uint32_t crc;
    uint32_t len;
    /* 0 resource server, 1 application package, 2 local cache. */
    uint32_t loc;
} TessilAssetInfo;

TESSIL_API TessilHandle AssetInfoTable_Create(void);
TESSIL_API void AssetInfoTable_Destroy(TessilHandle table);
TESSIL_API void AssetInfoTable_SetAt(TessilHandle table, const char* key, TessilAssetInfo info);
/* Points every record at the application package. */
TESSIL_API void AssetInfoTable_ForceOnlyStreamingAssets(TessilHandle table);

/* Opens the cache in `folder`, which ends in a slash. When the table stored there was made for the same three values,
 * fills `table` from it, uses it from now on and returns true. */
TESSIL_API bool AssetCache_InitializeWithLastCacheAssetInfoTable(TessilHandle table, const char* folder,
                                                                 const char* fileName, const char* appVersion,
                                                                 uint32_t resourceVersion, uint32_t resourceCrc);
/* Starts the cache afresh with `table`, which first takes the records of the table file at `packagedTablePath`, unless
 * that is null. */
TESSIL_API void AssetCache_SetMergedAssetInfoTable(TessilHandle table, const char* packagedTablePath);
/* What became of a file given to the asset cache; the reason for anything but Stored is logged. */
enum TessilCacheSave {
    /* The cache is not open, the path would leave it, or the file could not be written. */
    TessilCacheSave_NotStored,
    TessilCacheSave_Stored,
    /* The bytes are not the file: none, or for a raw file (postfix ".bytes") not one intact framed file. */
    TessilCacheSave_Damaged,
};

/* Stores a copy of the stream's bytes, and returns a TessilCacheSave. */
TESSIL_API int32_t AssetCache_SaveFile(const char* assetPath, const char* postfix, TessilHandle stream);
/* Writes the table and lets go of it. Safe to repeat. */
TESSIL_API void AssetCache_Shutdown(void);
