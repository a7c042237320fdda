#pragma once

#include "core/Json.h"
#include "shaping/BodilyFormAdjuster.h"
#include "states/camera/IAvatarCameraController.h"
#include "states/tweens/TweenHelper.h"

/// The factor on the main camera's distance that fits a screen of this size as an upright 9:16 one is fitted: 1 there,
/// more on a longer screen. A landscape screen is measured against 9:16 too, which moves the camera well back.
float CameraDistanceFactor(Vec2 screenSize);

/// Owns the named camera poses and eases the main camera between them, fitted to the main avatar's height. It locks the
/// camera controller while it moves the camera, and keeps the camera's distance fitted to the screen's shape.
class CameraAnimationAdjuster final : public engine::Component {
public:
    /// Positions and rotations are the camera's local ones; the points looked at are in the world.
    struct CameraAnimationClipAdjustInfo {
        /// From an object with these fields' names. A vector is an object of "x", "y" and "z"; the rotations follow
        /// from the points. Without a start pose the clip starts where it ends.
        static CameraAnimationClipAdjustInfo FromJson(const Json& row);

        std::string clipName;
        Vec3 startPosition{0};
        Quat startRotation = engine::kNoRotation;
        Vec3 startLookAtPosition{0};
        float startFOV = 15.6f;
        Vec3 endPosition{0};
        Quat endRotation = engine::kNoRotation;
        Vec3 endLookAtPosition{0};
        float endFOV = 15.6f;
    };
    using ClipInfo = CameraAnimationClipAdjustInfo;

    enum class OperationState { None, SimpleTransition, PreAnimationClip, AnimationClip, Num };

    /// Fills the table from the list "clipAdjustInfos" of a JSON resource; a missing resource leaves it empty.
    void LoadClips(std::string_view resourceName);
    /// Null when there is no such row.
    const ClipInfo* FindClipAdjustInfo(std::string_view clipName) const;
    const ClipInfo* GetClipInfo(std::string_view clipName) const { return FindClipAdjustInfo(clipName); }

    /// Eases the camera to the clip's end pose, its aim starting from `lookAtOrigin`, and answers true; the callback
    /// runs at the end. When another move runs or the clip is unknown, nothing moves, the callback has run by the time
    /// this answers, and the answer is false.
    bool PlayCameraSimpleTransition(std::string_view clipName, Vec3 lookAtOrigin, bool adjustLookAtOriginInPlane,
                                    bool isTargetToFarCamera, Action finishedCallback);
    /// Puts the camera into the clip's end pose at once.
    void SetCameraTransitionTargetPosition(std::string_view clipName);
    /// Eases the camera to the clip's start pose, ending any other move first.
    void TransitionCameraForAnimationClip(std::string_view clipName, Action callback);

    /// The point in the plane of `lookAtOrigin` that the camera looks at; zero when that lies behind it.
    static Vec3 GetCameraLookAtPosition(const Node& cameraTrans, Vec3 lookAtOrigin);
    /// Works out how GetAdjustedPositionByAdjustedBody fits a pose to the main avatar: a far view is scaled, a near one
    /// is raised or lowered with the face.
    void UpdateAvatarBodyHeightInfo(bool isCameraAtFarthestPosition);
    void GetAdjustedPositionByAdjustedBody(Vec3& lookFromPosition, Vec3& lookAtPosition) const;

    OperationState state() const { return _CurState; }
    Vec3 lastLookAtPosition() const { return _LastLookAtPosition; }
    void setLastLookAtPosition(Vec3 position) { _LastLookAtPosition = position; }

    /// By default the camera on this node, or else the render driver's.
    Handle<engine::Camera> targetCamera;
    /// Something else that animates the camera; every move switches it off.
    Handle<engine::Component> cameraAnimator;
    EaseKind transitionEasing = EaseKind::Sine_EaseOut;
    /// Of a move over 8 metres or more; shorter ones take less.
    float transitionDuration = 1;
    std::vector<ClipInfo> clipAdjustInfos;
    std::weak_ptr<IAvatarCameraController> cameraController;
    /// Tells which avatar is the main one.
    std::function<Handle<AvatarRig>()> mainAvatar = [] { return nullptr; };

private:
    void Start() override;
    void Update() override { AdjustCameraPose(); }
    void LateUpdate() override;

    Node& moved() const;
    void SetCurrentState(OperationState state, Action stateFinishCallback = {});
    float easedProgress() const;
    void UpdateSimpleTransition();
    void UpdatePreAnimationClipTransition();
    void AdjustCameraPose();

    OperationState _CurState = OperationState::None;
    float _CurStateTime = 0;
    float _TransitionDuration = 1;
    Action _StateFinishedCallback;
    /// The controller on which this component holds a lock, which may no longer be the current one.
    std::weak_ptr<IAvatarCameraController> m_lockedController;
    /// The move under way.
    ClipInfo m_move;
    Vec3 _LastLookAtPosition{0, 1.6f, 0};

    BodilyFormAdjuster _Adjuster;
    float _AdjustFactor = 0;
    bool _IsCameraAtFarthestPosition = false;

    std::optional<Vec3> mLocalPosition;
    glm::ivec2 m_screenSize{-1};
};

/// The scene's clip player, on the render driver's node; none when the scene has none.
Handle<CameraAnimationAdjuster> SceneCameraAdjuster();
