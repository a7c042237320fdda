/*
 * Keeps extra layers in step with the animator's first layer by listening to that layer's state
 * machine. The first Require binds to the animator and registers the listener; later calls find or
 * append layers in the same shared record. SetClips fills a layer with states named after their
 * clips, which is how a state name from the main layer selects the matching clip. Remove undoes
 * both the layers and the listener, after which Require can bind afresh.
 */
#include "avatar/parts/FollowingLayers.h"

#include "avatar/animation/VNAnimationClip.h"
#include "avatar/animation/VNAnimator.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "engine/base/NameHash.h"

namespace {

constexpr float kCrossfadeSeconds = 0.3f;

} // namespace

struct FollowingLayers::Following {
    /// Among the main layer's listeners, where its type lets it be found again.
    struct Listener {
        // The reference is weak because the record owns the main state machine, which owns this
        // listener; a strong one would close a cycle and keep all of them alive.
        void operator()(const std::string& stateName) const {
            if (const std::shared_ptr<Following> alive = following.lock())
                alive->OnSyncMainAnimation(stateName);
        }

        std::weak_ptr<Following> following;
    };

    void OnSyncMainAnimation(const std::string& stateName) const {
        if (!animator)
            return;
        // Each layer starts at the main layer's current normalized time, not at zero, so that the
        // clips run in phase.
        for (const LayerPtr& layer : layers)
            animator->Play(engine::NameHash(stateName), *layer, main->GetCurrStateNormalizedTime(), kCrossfadeSeconds);
    }

    Handle<VNAnimator> animator;
    std::shared_ptr<VNRuntimeAnimatorController> controller;
    std::shared_ptr<VNAnimatorStateMachine> main;
    std::vector<LayerPtr> layers;
};

FollowingLayers::LayerPtr FollowingLayers::Require(const Handle<VNAnimator>& animator, const std::string& name) {
    // Only the first call reads the animator; until Remove, later calls use the controller bound
    // here, whichever animator they pass.
    if (!m_following) {
        const auto controller = animator->runtimeAnimatorController();
        const auto main = ::Require(controller, "The animator's controller").layers.at(0)->stateMachine;
        m_following = std::make_shared<Following>(Following{animator, controller, main, {}});
        main->OnSyncState.emplace_back(Following::Listener{m_following});
    }
    for (const LayerPtr& layer : m_following->layers) {
        if (layer->name == name)
            return layer;
    }
    LayerPtr layer = m_following->controller->AddLayer(name);
    layer->blendingMode = VNAnimatorLayerBlendingMode::Additive;
    m_following->layers.push_back(layer);
    return layer;
}

void FollowingLayers::SetClips(VNAnimatorControllerLayer& layer, const ADE::AvatarAnimationSetDataEntity& clipSet) {
    // A fresh state machine drops the states of the clips set before, so calls replace and do not
    // add up.
    layer.stateMachine = std::make_shared<VNAnimatorStateMachine>();
    for (const Ref<VNAnimationClip>& clip : clipSet.clips) {
        if (clip)
            layer.stateMachine->AddState(std::make_shared<VNAnimatorState>(VNAnimatorState{clip.shared(), clip->name}));
    }
}

void FollowingLayers::Remove() {
    // The local reference keeps the record alive to the end, since the search below must still be
    // able to lock the listener's weak one.
    const std::shared_ptr<Following> following = std::exchange(m_following, nullptr);
    if (!following)
        return;
    for (const LayerPtr& layer : following->layers)
        std::erase(following->controller->layers, layer);
    std::erase_if(following->main->OnSyncState, [&following](const auto& callback) {
        // The target is null for a callback of another type, so other parties' listeners stay.
        const auto* listener = callback.template target<Following::Listener>();
        return listener && listener->following.lock() == following;
    });
}
