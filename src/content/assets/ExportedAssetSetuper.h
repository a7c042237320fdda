#pragma once

#include "core/AsyncResultBox.h"
#include "engine/scene/Component.h"

/// Applies an exported asset to the scene when it starts, and undoes that when it is destroyed.
class ExportedAssetSetuper : public engine::Component {
public:
    virtual bool doSetup() = 0;
    virtual void undoSetup() = 0;
    virtual void updateSetuper(float /*deltaTime*/) {}
    virtual void lateUpdateSetuper(float /*deltaTime*/) {}

    static ResultBoxPtr createResultBox();
    static void showExceptionDialog(const std::exception_ptr& exception);

    /// Without it, the owner calls doSetup.
    bool mAutoRun = false;

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override { undoSetup(); }
};
