#pragma once

#include "core/AsyncResultBox.h"
#include "core/Types.h"
#include "host/HostCalls.h"
#include "net/schema/ErrorCode.h"
#include "ui/WindowScriptBase.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class AvatarData;
namespace AModules {
class FaceTexGenerator;
}
namespace engine {
class Texture;
}

namespace SdkApp {

/// The main state that makes the user's avatar from the front and the side photograph that the native library holds,
/// dresses it in the born suit and shows it as the main avatar. It tells the host that the avatar was created, or why
/// not; the avatar stays local until ServerCreateAvatar uploads it. One creation per start of the framework: closing
/// the state removes what detection needs.
class CreateAvatarState final : public WindowScriptBase {
public:
    static constexpr std::string_view kName = "CreateAvatarState";
    /// The ids of the document that a creation makes, until its upload gives it the server's.
    static constexpr std::string_view kDraftUserId = "u0";
    static constexpr std::string_view kDraftRoleId = "r0";
    static constexpr std::string_view kDraftAvatarId = "a0";

    enum class Stage { None, Initializing, GenAvatar, ShowAvatar, Create };
    using FailReason = SdkInvokes::CreateAvatarState_OnCreationFailed::FailReason;
    using CreateCallback = std::function<void(com::corvantad::qn::ErrorCode code, const std::string& avatarId)>;

    /// One stage of the creation. It knows its state weakly: the steps that it starts hold the state themselves.
    class SubStage {
    public:
        explicit SubStage(std::weak_ptr<CreateAvatarState> owner) : _Owner(std::move(owner)) {}
        virtual ~SubStage() = default;

        /// None once the state has gone.
        std::shared_ptr<CreateAvatarState> owner() const { return _Owner.lock(); }

        virtual void OnEnterStage() {}
        virtual void OnLeaveStage() {}
        virtual void OnUpdate() {}
        /// A hook for a preview of the camera's picture, which no stage uses and nothing calls.
        virtual void OnCapturePreview(const Handle<engine::Texture>& /*texture*/) {}

    private:
        std::weak_ptr<CreateAvatarState> _Owner;
    };

    /// Hides the main avatar and starts the creation. The first state shown in a process also fits the camera's
    /// distance to the screen.
    void OnShow() override;
    void OnUpdate() override;
    /// Offers to quit.
    void OnBack() override;
    /// Lets the generator and the new document go, and removes what detection needs. Steps under way that need the
    /// generator stop; the avatar's own build goes on.
    void OnClose() override;

    void ChangeStage(Stage newStage);
    Stage curStage() const { return _CurStage; }
    /// None for a stage without an object, and before the state is first shown.
    std::shared_ptr<SubStage> subStage(Stage stage) const;
    static void ShowError(FailReason reason);

    /// Uploads the main avatar's document as a new avatar of the current role, and calls back once: OK with the new
    /// id, MemoryError when the head texture or the request cannot be made, NetError when the server refuses or another
    /// upload runs, or the main avatar shows no document made on the device. Needs no open creation state.
    static void ServerCreateAvatar(CreateCallback callback, std::string createAvatarSeverCallBackUrl,
                                   std::string extParam);

    // For the stages.
    const std::shared_ptr<AModules::FaceTexGenerator>& faceGenerator() const { return _FaceGenerator; }
    const Ref<AvatarData>& tmpAvatarData() const { return _TmpAvatarData; }
    const ResultBoxPtr& bornSuitLoadResultBox() const { return _BornSuitItemDataLoadResultBox; }
    void setBornSuitLoadResultBox(ResultBoxPtr box) { _BornSuitItemDataLoadResultBox = std::move(box); }
    /// The host has been told, and the creation goes on without the suit.
    bool bornSuitLoadFailed() const {
        return _BornSuitItemDataLoadResultBox && _BornSuitItemDataLoadResultBox->hasError();
    }

private:
    static constexpr std::size_t kStageSlots = 4;

    Stage _CurStage = Stage::None;
    std::array<std::shared_ptr<SubStage>, kStageSlots> _SubStages;
    Ref<AvatarData> _TmpAvatarData;
    std::shared_ptr<AModules::FaceTexGenerator> _FaceGenerator;
    ResultBoxPtr _BornSuitItemDataLoadResultBox;
};

} // namespace SdkApp
