/* tessil: the bodies of the requests that create, update and delete an avatar on the server.
 *
 * A bag collects an avatar's server fields, each a key and a value: bytes, an unsigned integer or a text. The builders
 * write a body into a new memory stream: the schema's RequireCreateAvatar, RequireUpdateAvatar or RequireDeleteAvatar
 * message, with the bag as its AvatarData. Bytes go to bPair, integers to iPair and texts to sPair, each list in the
 * order in which the keys were first added. A key without bytes is a bytes pair with no value.
 */
#pragma once

#include "tessil/api/core.h"

/* An empty bag. */
TESSIL_API TessilHandle AModules_AvatarDataBridge_New(void);
/* Each of these replaces any earlier value of the key, which keeps its place. A null or empty chunk is a key without
 * bytes. The bag holds a reference on the chunk and reads its bytes only when a body is built. */
TESSIL_API void AModules_AvatarDataBridge_AddBinary(TessilHandle bag, uint32_t key, TessilHandle chunk);
TESSIL_API void AModules_AvatarDataBridge_AddInt(TessilHandle bag, uint32_t key, uint32_t value);
TESSIL_API void AModules_AvatarDataBridge_AddString(TessilHandle bag, uint32_t key, const char* text);

/* Each returns a stream that holds the body, or null when an id or the bag is null, or a chunk cannot be read. An
 * optional text that is null or empty is left out. */
TESSIL_API TessilHandle AModules_PBMessage_CreateAvatar(const char* roleId, const char* createAvatarSeverCallBackUrl,
                                                        const char* extParam, TessilHandle bag);
/* The token lets a user save an avatar that is not theirs; it may be null. It is never logged. */
TESSIL_API TessilHandle AModules_PBMessage_UpdateAvatar(const char* roleId, const char* avatarId, TessilHandle bag,
                                                        const char* otherAvatarToken);
TESSIL_API TessilHandle AModules_PBMessage_DeleteAvatar(const char* roleId, const char* avatarId,
                                                        const char* deleteAvatarSeverCallBackUrl, const char* extParam);
