#pragma once

#include "states/CreateAvatarState.h"

#include <cstdint>

class AvatarEx;

namespace SdkApp {

/// The main avatar that a creation builds on. Unloading it destroys it; loading a main avatar, even the one it shows,
/// takes the same object from the creation. Uploading what it shows renames it and leaves it to the creation.
struct TakenAvatar {
    Handle<AvatarEx> avatar;
    /// The count of main loads when the creation took it.
    std::uint64_t mainLoads = 0;

    bool isStillOurs() const;
};

/// The creation's last stage: it announces the new avatar on its sixth update, without waiting for the avatar's build,
/// and the host hears one outcome. Whichever of the announcement and the build's end comes second checks the build's
/// result box: a build that has failed by the announcement raises its box and is reported in place of the avatar, and
/// one that fails after it raises its box only. After the born suit's failure, which the host has heard of, it
/// announces nothing.
class SubStage_ShowAvatar final : public CreateAvatarState::SubStage {
public:
    using SubStage::SubStage;

    /// The avatar whose build the stage reports on, with the document it shows and the build's result box. Comes
    /// before the build starts; the build runs `OnBuildFinished` when it ends.
    void Watch(TakenAvatar main, Ref<AvatarData> document, ResultBoxPtr buildResultBox);
    void OnBuildFinished();

    void OnEnterStage() override { _FrameIdOnEnter = 0; }
    void OnUpdate() override;

private:
    int _FrameIdOnEnter = 0;
    bool _Invoked = false;
    bool _BuildFinished = false;
    TakenAvatar _Main;
    Ref<AvatarData> _Document;
    ResultBoxPtr _BuildResultBox;
};

} // namespace SdkApp
