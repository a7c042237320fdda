/* tessil: the HTTP transport. Main thread only.
 *
 * Every send and resend gets exactly one answer, from a later frame update: also one that is refused, one that a
 * shutdown cuts off and one made while the library is shut down. Until then the transport holds its own reference on
 * the request. Callbacks and login data are kept across a shutdown; the post-shutdown forgets them.
 *
 * An outcome is 0 Ok, 1 NetNotReachable, 2 ServerDown, 3 NetTransferError, 4 Timeout, 5 OutOfMemory, 6 Shutdown,
 * 7 Unknown or 8 Rejected.
 */
#pragma once

#include "tessil/api/io.h"

/* How long a transfer may go without moving a byte. Applies to later sends; 15 seconds by default. */
TESSIL_API void ANet_SetTimeout(float seconds);

/* `body` is a stream with one reference for the callee, or null when no body came. */
typedef void (*TessilResponseCallback)(TessilHandle message, uint32_t outcome, uint32_t serverErrorCode,
                                       TessilHandle body);

TESSIL_API TessilHandle AModules_NetMessage_New(uint32_t messageId, uint32_t messageVersion, uint32_t encodeType,
                                                uint32_t tokenType, const char* url);
TESSIL_API TessilHandle AModules_NetMessage_New_PlainBinary(const char* url);
/* Copies the whole of the body stream. False, and no answer, when a handle is not what it should be. */
TESSIL_API bool AModules_NetMessage_Send(TessilHandle message, TessilHandle bodyStream);
/* Sends the same body again, with the login data as they are now. */
TESSIL_API bool AModules_NetMessage_Resend(TessilHandle message);

TESSIL_API void AModules_NetMessage_SetResponseCallback(TessilResponseCallback callback);
TESSIL_API void AModules_NetMessage_SetSessionString(const char* session);
TESSIL_API void AModules_NetMessage_LoginInfo(const char* key0, const char* value0, const char* key1,
                                              const char* value1);
TESSIL_API void AModules_NetMessage_AddTokenType(uint32_t tokenType, const char* key, const char* value);

typedef void (*TessilWebRequestCallback)(TessilHandle request, uint32_t outcome);

TESSIL_API TessilHandle ANet_HttpGetRequest_New(const char* url);
TESSIL_API void ANet_WebRequest_Send(TessilHandle request, TessilWebRequestCallback completion);
/* Both give none when no body came. */
TESSIL_API TessilHandle ANet_WebRequest_GetResponseAsStream(TessilHandle request);
TESSIL_API TessilChunk ANet_WebRequest_GetResponseAsDataChunk(TessilHandle request);
/* The notice comes just before an enveloped message's answer that has status 401 or server error code 8. */
TESSIL_API void ANet_WebRequest_SetTokenExpiredCallback(void (*notice)(void));
