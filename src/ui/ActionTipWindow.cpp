/*
 * Removes whichever tip is registered once two seconds have passed, clearing the registration
 * before it destroys the node.
 */
#include "ui/ActionTipWindow.h"

#include "engine/scene/Node.h"

namespace {

engine::Task RemoveTipLater() {
    co_await engine::WaitSeconds(2);
    if (const Handle<ActionTipWindow> tip = std::exchange(ActionTipWindow::instance(), nullptr))
        engine::DestroyImmediate(tip->node());
}

} // namespace

void ActionTipWindow::Start() {
    if (instance())
        instance()->StartTask(RemoveTipLater());
}
