/*
 * Turns the two boxes into JSON bodies for the host, and the host's answers back into callbacks.
 * Both answers go through one choice between OK and cancel, and a callback that was left empty is
 * skipped.
 */
#include "ui/BoxInvokes.h"

#include "core/JsonValueUtil.h"

#include <nlohmann/json.hpp>

namespace SdkInvokes {

namespace {

Json TextOrNull(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json();
}

/// The callback of the button that the user pressed; empty when the answer names none.
template <class Callback>
Callback Chosen(const Json& answer, const Callback& ok, const Callback& cancel) {
    // OK is tested first and wins: counts of 1 and 1 return ok, 0 and 1 return cancel, and 0 and 0
    // an empty callback.
    if (JsonValueUtil::GetInt(answer, "okActionNotified") > 0)
        return ok;
    return JsonValueUtil::GetInt(answer, "cancelActionNotified") > 0 ? cancel : nullptr;
}

} // namespace

Json CriticalErrorBoxInvoke::BuildInvokeBody() const {
    return {{"actionType", actionType}, {"content", content}, {"customLabel", TextOrNull(customLabel)}};
}

void CriticalErrorBoxInvoke::HandleInvoke(const Json& body) {
    // The callback expects a continuation to call; nothing follows here, so it gets one that does
    // nothing.
    if (const auto callback = Chosen(body, okCallback, cancelCallback))
        callback([] {});
}

Json MessageBoxInvoke::BuildInvokeBody() const {
    return {{"actionType", actionType},
            {"title", TextOrNull(title)},
            {"content", TextOrNull(content)},
            {"okLabel", TextOrNull(okLabel)},
            {"cancelLabel", TextOrNull(cancelLabel)}};
}

void MessageBoxInvoke::HandleInvoke(const Json& body) {
    if (const auto action = Chosen(body, okAction, cancelAction))
        action();
}

} // namespace SdkInvokes
