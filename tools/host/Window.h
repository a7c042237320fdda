#pragma once

#include "corvanta/AvatarModule.h"
#include "tools/host/MouseFingers.h"

#include <optional>

struct SDL_Window;
union SDL_Event;

/// Where a window's top left corner goes on the desktop.
struct WindowPosition {
    int x = 0;
    int y = 0;
};

/// A desktop window that stands in for a phone's screen: the mouse is a finger, the wheel a pinch and Escape the
/// back key.
class Window final : public corvanta::Window {
public:
    /// Throws when there is no display to open it on, or no OpenGL ES 3.1. Without a position it opens in the middle.
    Window(int width, int height, std::optional<WindowPosition> position = std::nullopt);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void MakeCurrent() override;
    void SwapBuffers() override;

    /// Hands the user's input to the module. False once the user has closed the window.
    bool Pump(corvanta::AvatarModule& module);

    /// The size that the module's frame has now, which the user or the desktop may have changed.
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    void Handle(const SDL_Event& event, corvanta::AvatarModule& module);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    MouseFingers m_fingers;
    int m_width;
    int m_height;
};
