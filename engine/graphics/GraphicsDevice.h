#pragma once

#include "engine/graphics/TextureFormat.h"

#include <cstdint>
#include <string>

namespace engine {

/// Totals since the process began.
struct GraphicsCounters {
    std::uint64_t programsCompiled = 0;
    std::uint64_t programsLoaded = 0; ///< From the driver's binaries of an earlier process, not compiled.
    std::uint64_t objectsCreated = 0; ///< OpenGL objects of every kind.
    std::uint64_t draws = 0;
    std::uint64_t dispatches = 0;
    std::uint64_t copies = 0; ///< Whole-texture copies and resolves.
    std::uint64_t errors = 0; ///< What OpenGL reported; each is also logged.
};

/// The GPU. Its context is made, or taken from the host, by the first operation that needs it, and then is current on
/// the main thread.
namespace GraphicsDevice {

/// Texture coordinates start at the bottom.
inline constexpr bool kUvStartsAtTop = false;

/// The driver's name for the GPU, unless the engine was given another.
std::string name();
/// 45 for OpenGL ES 3.1, 50 from 3.2 on.
int shaderLevel();
/// The number of colour targets that one pass can write.
int supportedRenderTargetCount();
bool SupportsTextureFormat(TextureFormat format);
/// Makes the context now, for a native library that is about to use it.
void RequireContext();
/// Runs a native library's OpenGL work. The main thread is the render thread, so it runs at once.
void IssuePluginEvent(void (*function)(int), int eventId);
/// Waits until the GPU has done all that was issued.
void Finish();
/// Has the driver let go, at the end of this frame, of the storage of all that has been deleted, which it may keep long
/// after the work that used it: a few milliseconds more than the wait for the GPU of a frame that deletes.
void ReleaseDeletedAtFrameEnd();
GraphicsCounters counters();
/// Where linked programs are kept between processes, in the driver's own binaries where it offers them; empty keeps
/// none. The engine sets it to a folder of the persistent data.
void setProgramBinaryFolder(std::string folder);

} // namespace GraphicsDevice
} // namespace engine
