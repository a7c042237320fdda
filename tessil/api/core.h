/* tessil: handles, references and the environment.
 *
 * Rules of the whole interface:
 * - Texts are zero-terminated UTF-8, valid for the length of the call.
 * - A returned handle carries one reference for the caller; a null handle means no object, or failure.
 *   Handles stay valid across a shutdown until their last release. Any thread may add or release references.
 * - The library holds its own reference on whatever it keeps.
 * - Every buffer that it fills comes with a capacity.
 * - Callbacks arrive on the main thread, from TessilEnvironment_UpdateFrame. No exception crosses either way.
 */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#define TESSIL_API extern "C" __attribute__((visibility("default")))
#else
#define TESSIL_API
#endif

typedef struct TessilObject* TessilHandle;

TESSIL_API void Object_Ref(TessilHandle object);
TESSIL_API void Object_UnRef(TessilHandle object);
/* The number of objects that have not been freed. */
TESSIL_API int64_t Object_GetLiveCount(void);

/* Starts the library, also after a shutdown. The folders end in a slash. */
TESSIL_API void TessilEnvironment_Initialize(const char* appName, const char* persistentFolder,
                                             const char* appDataFolder, const char* streamingAssetsFolder,
                                             const char* temporaryFolder, int32_t isPlaying);
/* Delivers what has completed. False when memory ran out since the last update. */
TESSIL_API bool TessilEnvironment_UpdateFrame(float time, float deltaTime);
/* Blocks until no background work is queued or running and every request has its answer, which the next frame update
   delivers. True when there was any to wait for. */
TESSIL_API bool TessilEnvironment_WaitIdle(void);
/* Waits for running background work and drops the rest. Like the two calls below, safe to repeat. */
TESSIL_API void TessilEnvironment_Shutdown(int32_t clearEverything);
/* Shuts down for good: also clears everything, ends the threads and forgets the callbacks. */
TESSIL_API void TessilEnvironment_PostShutdown(void);
/* Calls the quit callback from the next frame update. */
TESSIL_API void TessilEnvironment_QuitApp(void);
/* Returns freed memory to the system. */
TESSIL_API void TessilEnvironment_CompactMemory(void);

TESSIL_API void TessilEnvironment_SetQuitCallback(void (*callback)(void));
/* Receives, on any thread, the reason for each failed operation. Standard error is the default. */
TESSIL_API void TessilEnvironment_SetLogCallback(void (*callback)(const char* line));
