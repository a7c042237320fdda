/* tessil: the peer channel, which carries binary messages between two modules through a message broker.
 *
 * The channel logs in at the broker with a user id and a password and then receives what other users send to that id.
 * The broker checks the password and lets each user send only under its own id, so a sender's name can be trusted.
 * The wire is described in docs/peer-channel.md.
 *
 * Both callbacks come on the main thread, from TessilEnvironment_UpdateFrame, and none comes after a shutdown.
 * A message's stream carries one reference for the callee. The peer's name is "<user id>@<client id>".
 * The status is 1 when the channel is logged in and 2 when it is not: the login was refused, the broker cannot be
 * reached, the connection was lost or an id cannot name a peer. Status 2 comes once for each loss; the channel keeps
 * trying to connect again by itself. The event id is 0 for now.
 */
#pragma once

#include "tessil/api/io.h"

typedef void (*TessilPeerMessageCallback)(const char* peerName, TessilHandle stream);
typedef void (*TessilPeerStatusCallback)(uint32_t eventId, uint32_t status);

/* Replaces any earlier connection. Port 0 is the broker's usual port. Any text may be null, which reports status 2.
 * The password is handed to the connection and not kept. 0 when the connection is under way, -1 otherwise. */
TESSIL_API int32_t ANet_CloudStation_Start(const char* user, const char* password, const char* host, uint32_t port,
                                           TessilPeerMessageCallback onMessage, TessilPeerStatusCallback onStatus);
/* Copies the stream's bytes and sends them to one user. A send before the login has completed waits for it; one to an
 * id that cannot name a peer, or without a started channel, is dropped with a log line. 0 when taken, -1 otherwise. */
TESSIL_API int32_t ANet_CloudStation_SendP2PBinaryData(const char* peerUserId, TessilHandle stream);
