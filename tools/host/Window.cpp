#include "tools/host/Window.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

using corvanta::TouchPhase;
using Clock = std::chrono::steady_clock;

constexpr float kPinchStartHalfDistance = 160;
constexpr float kPinchMinHalfDistance = 10;
constexpr float kPinchPixelsPerNotch = 15;
/// The fingers lift once the wheel has rested this long.
constexpr auto kPinchRest = std::chrono::milliseconds(200);

bool StartVideo() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return false;
    // SDL's last resort: a window that nobody could see, or close.
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "offscreen")
        return true;
    SDL_SetError("there is no display");
    return false;
}

} // namespace

Window::Window(int width, int height) : m_height(height) {
    // The module's OpenGL calls go through EGL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (StartVideo()) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        for (const SDL_GLattr channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE})
            SDL_GL_SetAttribute(channel, 8);
        m_window = SDL_CreateWindow("Corvanta avatar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    }
    m_context = m_window ? SDL_GL_CreateContext(m_window) : nullptr;
    if (!m_context) {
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
        if (event.type == SDL_QUIT)
            return false;
        Handle(event, module);
    }
    if (m_pinch && Clock::now() - m_pinch->lastTurn > kPinchRest)
        EndPinch(module);
    return true;
}

void Window::Handle(const SDL_Event& event, corvanta::AvatarModule& module) {
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT)
            break;
        EndPinch(module);
        m_dragging = event.type == SDL_MOUSEBUTTONDOWN;
        TouchAtMouse(m_dragging ? TouchPhase::Began : TouchPhase::Ended, event.button.x, event.button.y, module);
        break;
    case SDL_MOUSEMOTION:
        if (m_dragging)
            TouchAtMouse(TouchPhase::Moved, event.motion.x, event.motion.y, module);
        break;
    case SDL_MOUSEWHEEL:
        if (!m_dragging)
            TurnWheel(event.wheel.y, module);
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE && event.key.repeat == 0)
            module.Back();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_height = event.window.data2;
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

void Window::TouchAtMouse(TouchPhase phase, int x, int y, corvanta::AvatarModule& module) const {
    module.Touch(0, phase, static_cast<float>(x), static_cast<float>(m_height - 1 - y));
}

void Window::TurnWheel(int notches, corvanta::AvatarModule& module) {
    if (!m_pinch) {
        int x = 0;
        int y = 0;
        SDL_GetMouseState(&x, &y);
        m_pinch = Pinch{static_cast<float>(x), static_cast<float>(m_height - 1 - y), kPinchStartHalfDistance, {}};
        TouchPinch(TouchPhase::Began, module);
    }
    const float spread = static_cast<float>(notches) * kPinchPixelsPerNotch;
    m_pinch->halfDistance = std::max(kPinchMinHalfDistance, m_pinch->halfDistance + spread);
    m_pinch->lastTurn = Clock::now();
    TouchPinch(TouchPhase::Moved, module);
}

void Window::TouchPinch(TouchPhase phase, corvanta::AvatarModule& module) const {
    if (!m_pinch)
        return;
    module.Touch(0, phase, m_pinch->x - m_pinch->halfDistance, m_pinch->y);
    module.Touch(1, phase, m_pinch->x + m_pinch->halfDistance, m_pinch->y);
}

void Window::EndPinch(corvanta::AvatarModule& module) {
    TouchPinch(TouchPhase::Ended, module);
    m_pinch.reset();
}
