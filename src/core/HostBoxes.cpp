/*
 * Forwards each call to a function pointer set by Install, or to a fallback while that pointer is
 * null. Each call loads its pointer once, so the test and the call use the same one even if
 * Install runs between them.
 */
#include "core/HostBoxes.h"

#include "core/Types.h"

#include <atomic>

namespace HostBoxes {

namespace {

// Plain pointers, not Global<T>: the boxes outlast every engine, and workers read the text while the main thread may
// install.
std::atomic<decltype(Installation::text)> installedText;
std::atomic<decltype(Installation::critical)> installedCritical;
std::atomic<decltype(Installation::message)> installedMessage;

} // namespace

void Install(const Installation& boxes) {
    installedText = boxes.text;
    installedCritical = boxes.critical;
    installedMessage = boxes.message;
}

std::string Text(const std::string& key) {
    const auto text = installedText.load();
    return text ? text(key) : key;
}

void ShowCritical(const std::exception_ptr& exception, std::string content,
                  TipCriticalErrorWindow::ActionType actionType, TipCriticalErrorWindow::Callback okCallback) {
    // The content is moved only when a box takes it, so the fallback can still log it. The
    // fallback drops the exception and never runs okCallback.
    if (const auto critical = installedCritical.load())
        critical(exception, std::move(content), actionType, std::move(okCallback));
    else
        Log::Error("HostBoxes.ShowCritical with no box installed: {}", content);
}

void ShowMessage(std::string content) {
    if (const auto message = installedMessage.load())
        message(std::move(content));
    else
        Log::Error("HostBoxes.ShowMessage with no box installed: {}", content);
}

} // namespace HostBoxes
