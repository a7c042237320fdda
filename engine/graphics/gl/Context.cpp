#include "engine/graphics/gl/Context.h"

#include "engine/base/Error.h"
#include "engine/base/Global.h"
#include "engine/base/Log.h"
#include "engine/graphics/Surface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl32.h>
#include <fmt/format.h>

#include <array>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's tracking of the dynamic thread-local blocks of libraries opened at run time misreads the
// software driver's in some builds and crashes the leak check at exit. Every program that draws starts with it off,
// however it is started; an environment's own options still come first.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

namespace engine::gl {
namespace {

/// Made once and kept for the process: starting a driver is slow.
class HeadlessContext {
public:
    HeadlessContext() {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        m_display = clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless")
                        ? eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr)
                        : eglGetDisplay(EGL_DEFAULT_DISPLAY);
        Check(eglInitialize(m_display, nullptr, nullptr) && eglBindAPI(EGL_OPENGL_ES_API));

        const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint found = 0;
        Check(eglChooseConfig(m_display, wanted, &config, 1, &found) && found == 1);
        const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, version);
        Check(m_context != EGL_NO_CONTEXT);
    }

    static const HeadlessContext& instance() {
        static const HeadlessContext context;
        return context;
    }

    void MakeCurrent(bool current) const {
        Check(eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, current ? m_context : EGL_NO_CONTEXT));
    }

private:
    static void Check(bool succeeded) {
        if (!succeeded)
            throw NotSupportedError(fmt::format("No OpenGL ES 3.1 context (EGL error {:#x}).", eglGetError()));
    }

    EGLDisplay m_display;
    EGLContext m_context;
};

// Not Globals: the context must outlast those, which own OpenGL objects.
Surface* g_surface = nullptr;
bool g_current = false;
// Both since the last RetireDeleted.
bool g_storageDeleted = false;
bool g_releaseAll = false;

/// One point drawn into a framebuffer of 1 x 1 pixel of its own, with no texture bound.
class EmptyDraw {
public:
    EmptyDraw() {
        m_program = glCreateProgram();
        for (const auto& [kind, text] :
             {std::pair(GL_VERTEX_SHADER, kVertexShader), {GL_FRAGMENT_SHADER, kFragmentShader}}) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(m_program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(m_program);
        glGenVertexArrays(1, &m_vertexArray);
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    EmptyDraw(const EmptyDraw&) = delete;
    EmptyDraw& operator=(const EmptyDraw&) = delete;
    ~EmptyDraw() {
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteTextures(1, &m_texture);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteProgram(m_program);
    }

    /// Draws `times` times, each handed to the driver on its own. Leaves the state as it was, but for the bindings of
    /// program, vertex array and framebuffer.
    void Draw(int times) const {
        constexpr GLenum kSwitches[] = {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST,
                                        GL_BLEND,        GL_CULL_FACE,  GL_RASTERIZER_DISCARD};
        std::array<GLboolean, std::size(kSwitches)> switches{};
        for (std::size_t i = 0; i < switches.size(); ++i) {
            switches[i] = glIsEnabled(kSwitches[i]);
            glDisable(kSwitches[i]);
        }
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, 1, 1);
        glUseProgram(m_program);
        glBindVertexArray(m_vertexArray);
        for (int time = 0; time < times; ++time) {
            glDrawArrays(GL_POINTS, 0, 1);
            glFlush();
        }
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        for (std::size_t i = 0; i < switches.size(); ++i)
            (switches[i] ? glEnable : glDisable)(kSwitches[i]);
    }

private:
    static constexpr const char* kVertexShader =
        "#version 310 es\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 1.0); gl_PointSize = 1.0; }\n";
    static constexpr const char* kFragmentShader =
        "#version 310 es\nprecision mediump float;\nout vec4 color;\nvoid main() { color = vec4(0.0); }\n";

    GLuint m_program = 0;
    GLuint m_vertexArray = 0;
    GLuint m_texture = 0;
    GLuint m_framebuffer = 0;
};

/// The software driver holds the textures of each batch of work that it has been handed, deleted or not, until it takes
/// up the batch again for later work, which may be several loads later; it starts more batches the busier the machine.
/// Drawing 4 times did not reach all that it kept while avatars were loaded and unloaded on a busy machine, 64 did.
constexpr int kDriverBatches = 64;

/// Waits for the queued work and then has the driver take the place of every batch that it keeps, with one pixel
/// drawn into a framebuffer of its own and no texture bound.
void ReleaseDeletedStorage() {
    const GLint units = Context::Limit(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint unit = 0; unit < units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        for (const GLenum target : {GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP})
            glBindTexture(target, 0);
    }
    glActiveTexture(GL_TEXTURE0);
    glFinish();
    Global<EmptyDraw>().Draw(kDriverBatches);
}

void GL_APIENTRY LogDriverMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*) {
    if (type == GL_DEBUG_TYPE_ERROR)
        Log::Warning("OpenGL: {}", message);
}

} // namespace

void Context::Attach(Surface* surface) {
    if (g_current) {
        CheckErrors();
        if (!g_surface)
            HeadlessContext::instance().MakeCurrent(false);
    }
    g_current = false;
    g_surface = surface;
}

void Context::Require() {
    if (g_current)
        return;
    if (g_surface) {
        g_surface->MakeCurrent();
    } else {
        HeadlessContext::instance().MakeCurrent(true);
    }
    const int version = 10 * Limit(GL_MAJOR_VERSION) + Limit(GL_MINOR_VERSION);
    if (version < 31)
        throw NotSupportedError("The context is not one of OpenGL ES 3.1 or later.");
    if (version >= 32) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageControl(GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
        glDebugMessageCallback(LogDriverMessage, nullptr);
    }
    glDisable(GL_DITHER);
    g_current = true;
}

bool Context::HasExtension(const char* name) {
    for (GLint i = Limit(GL_NUM_EXTENSIONS); i-- > 0;) {
        if (std::strcmp(name, reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i))) == 0)
            return true;
    }
    return false;
}

GLint Context::Limit(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool Context::CheckErrors() {
    if (!g_current)
        return true;
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return true;
    ++counters().errors;
    Log::Error("OpenGL error {:#x}", error);
    return false;
}

void Context::RetireDeleted() {
    // The software driver keeps a deleted texture's storage for as long as queued work refers to it, which can be
    // several loads later; each avatar's face textures are 10 MB.
    const bool all = std::exchange(g_releaseAll, false);
    if (!g_current || !(std::exchange(g_storageDeleted, false) || all))
        return;
    if (all) {
        ReleaseDeletedStorage();
    } else {
        glFinish();
    }
}

void Context::ReleaseDeletedAtFrameEnd() {
    g_releaseAll = true;
}

void Context::EndFrame() {
    if (!g_current)
        return;
    glFlush();
    CheckErrors();
}

GraphicsCounters& Context::counters() {
    static GraphicsCounters counters;
    return counters;
}

Name::Name(Kind kind) : m_kind(kind) {
    Context::Require();
    ++Context::counters().objectsCreated;
    switch (kind) {
    case Buffer: glGenBuffers(1, &m_name); break;
    case Texture: glGenTextures(1, &m_name); break;
    case Renderbuffer: glGenRenderbuffers(1, &m_name); break;
    case Framebuffer: glGenFramebuffers(1, &m_name); break;
    case VertexArray: glGenVertexArrays(1, &m_name); break;
    case Program: m_name = glCreateProgram(); break;
    case VertexShader: m_name = glCreateShader(GL_VERTEX_SHADER); break;
    case FragmentShader: m_name = glCreateShader(GL_FRAGMENT_SHADER); break;
    case ComputeShader: m_name = glCreateShader(GL_COMPUTE_SHADER); break;
    }
}

Name::~Name() {
    if (m_name == 0)
        return;
    switch (m_kind) {
    case Buffer: glDeleteBuffers(1, &m_name); break;
    case Texture:
        glDeleteTextures(1, &m_name);
        g_storageDeleted = true;
        break;
    case Renderbuffer:
        glDeleteRenderbuffers(1, &m_name);
        g_storageDeleted = true;
        break;
    case Framebuffer:
        glDeleteFramebuffers(1, &m_name);
        g_storageDeleted = true;
        break;
    case VertexArray: glDeleteVertexArrays(1, &m_name); break;
    case Program: glDeleteProgram(m_name); break;
    case VertexShader:
    case FragmentShader:
    case ComputeShader: glDeleteShader(m_name); break;
    }
}

void Buffer::Upload(const void* data, std::size_t size) {
    m_size = size;
    if (size == 0)
        return;
    if (m_name == 0)
        m_name = Name(Name::Buffer);
    // New storage each time lets draws that are still in flight keep the old.
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_name);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
}

void Buffer::Reserve(std::size_t size) {
    if (size != m_size)
        Upload(nullptr, size);
}

} // namespace engine::gl
