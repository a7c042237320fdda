/*
 * Opens an SDL window with an OpenGL ES context and feeds its input to the module. Pump drains the
 * event queue through Handle, which passes mouse events to m_fingers and sends on the touches it
 * returns; keys, focus and size changes go to the module directly. The constructor either ends
 * with both window and context or shuts SDL down and throws, so the other methods can rely on
 * both.
 */
#include "tools/host/Window.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace {

void Send(const std::vector<MouseFingers::Touch>& touches, corvanta::AvatarModule& module) {
    for (const MouseFingers::Touch& touch : touches)
        module.Touch(touch.finger, touch.phase, touch.x, touch.y);
}

bool StartVideo() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL's last resort: a window that nobody could see, or close.
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen")
        return true;
    // Leaves a reason for the constructor, which reads SDL_GetError when no window was made.
    SDL_SetError("there is no display");
    return false;
}

} // namespace

Window::Window(int width, int height, std::optional<WindowPosition> position)
    : m_fingers(height), m_width(width), m_height(height) {
    // The module's OpenGL calls go through EGL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (StartVideo()) {
        // SDL reads these attributes when it creates the window and the context, so they have to
        // be set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        for (const SDL_GLattr channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE})
            SDL_GL_SetAttribute(channel, 8);
        const int x = position ? position->x : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        const int y = position ? position->y : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        m_window = SDL_CreateWindow("Corvanta avatar", x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    }
    m_context = m_window ? SDL_GL_CreateContext(m_window) : nullptr;
    if (!m_context) {
        // The message is copied first because SDL owns its buffer. SDL_Quit is needed here, as the
        // destructor does not run for an object whose constructor throws.
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("cannot open a window (try --headless): " + reason);
    }
}

Window::~Window() {
    SDL_GL_DeleteContext(m_context);
    SDL_DestroyWindow(m_window);
    SDL_Quit();
}

void Window::MakeCurrent() {
    if (SDL_GL_MakeCurrent(m_window, m_context) != 0)
        throw std::runtime_error(SDL_GetError());
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(m_window);
}

bool Window::Pump(corvanta::AvatarModule& module) {
    for (SDL_Event event; SDL_PollEvent(&event) != 0;) {
        // Closing returns at once: events still in the queue are not handled.
        if (event.type == SDL_QUIT)
            return false;
        Handle(event, module);
    }
    // A wheel that has stopped sends no event, so each pump checks whether the pinch is to be
    // lifted.
    Send(m_fingers.Rest(MouseFingers::Clock::now()), module);
    return true;
}

void Window::Handle(const SDL_Event& event, corvanta::AvatarModule& module) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            Send(m_fingers.Button(event.type == SDL_MOUSEBUTTONDOWN, event.button.x, event.button.y), module);
        break;
    case SDL_MOUSEMOTION: Send(m_fingers.Motion(event.motion.x, event.motion.y), module); break;
    case SDL_MOUSEWHEEL: {
        int x = 0;
        int y = 0;
        // The event's own x and y are amounts of scrolling, so the pointer's position is asked for
        // separately.
        SDL_GetMouseState(&x, &y);
        Send(m_fingers.Wheel(event.wheel.y, x, y, MouseFingers::Clock::now()), module);
        break;
    }
    case SDL_KEYDOWN:
        // Holding the key sends repeats; only the first press counts as a step back.
        if (event.key.keysym.sym == SDLK_ESCAPE && event.key.repeat == 0)
            module.Back();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        // Sent for changes by the user and by the program alike. The fingers need the new height
        // too, or later touches would be flipped about the old one.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_width = event.window.data1;
            m_height = event.window.data2;
            m_fingers.Resize(event.window.data2);
            module.Resize(event.window.data1, event.window.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: module.Focus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: module.Focus(false); break;
        default: break;
        }
        break;
    default: break;
    }
}
