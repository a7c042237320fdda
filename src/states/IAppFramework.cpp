#include "states/IAppFramework.h"

#include "engine/base/Global.h"

namespace {

/// Weak, so that the framework ends with the application object that runs it.
struct Running {
    std::weak_ptr<IAppFramework> framework;
};

} // namespace

std::shared_ptr<IAppFramework> IAppFramework::running() {
    return engine::Global<Running>().framework.lock();
}

void IAppFramework::setRunning(const std::shared_ptr<IAppFramework>& framework) {
    engine::Global<Running>().framework = framework;
}
