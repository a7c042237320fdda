/*
 * Answers questions about the GPU and passes device-wide requests on to gl::Context and
 * gl::ProgramBinaries. Code here that calls OpenGL itself, or runs a plugin's function, calls
 * gl::Context::Require first, because OpenGL calls need a current context.
 */
#include "engine/graphics/GraphicsDevice.h"

#include "engine/base/Global.h"
#include "engine/graphics/Screen.h"
#include "engine/graphics/gl/Context.h"
#include "engine/graphics/gl/Formats.h"
#include "engine/graphics/gl/ProgramBinaries.h"

namespace engine::GraphicsDevice {

namespace {

int IntegerOf(GLenum query) {
    gl::Context::Require();
    GLint value = 0;
    glGetIntegerv(query, &value);
    return value;
}

} // namespace

std::string name() {
    gl::Context::Require();
    const std::string& given = Global<DisplaySettings>().gpuName;
    return given.empty() ? reinterpret_cast<const char*>(glGetString(GL_RENDERER)) : given;
}

// Pairs compare the major version first and the minor one on a tie: 3.1 gives 45, 3.2 gives 50,
// and 4.0 would give 50 too.
int shaderLevel() {
    return std::pair(IntegerOf(GL_MAJOR_VERSION), IntegerOf(GL_MINOR_VERSION)) >= std::pair(3, 2) ? 50 : 45;
}

int supportedRenderTargetCount() {
    return IntegerOf(GL_MAX_DRAW_BUFFERS);
}

bool SupportsTextureFormat(TextureFormat format) {
    gl::Context::Require();
    // A null extension means that the format needs none, so it counts as supported.
    const char* extension = gl::InfoOf(format).extension;
    return !extension || gl::Context::HasExtension(extension);
}

void RequireContext() {
    gl::Context::Require();
}

void IssuePluginEvent(void (*function)(int), int eventId) {
    gl::Context::Require();
    function(eventId);
}

void Finish() {
    gl::Context::Require();
    glFinish();
}

void ReleaseDeletedAtFrameEnd() {
    gl::Context::ReleaseDeletedAtFrameEnd();
}

void setProgramBinaryFolder(std::string folder) {
    gl::ProgramBinaries::setFolder(std::move(folder));
}

GraphicsCounters counters() {
    gl::Context::CheckErrors();
    return gl::Context::counters();
}

} // namespace engine::GraphicsDevice
