/*
 * Ties a video's position to the state that an avatar's animator is in. The example component
 * waits for the main avatar's animator, makes a controller and updates it in each late update, and
 * the controller turns the state's name hash and time into a video time for its player. Events
 * come back the other way, through delegates set by Bind. initControler has to run before the
 * updates, since it attaches the player, and uninitControler undoes both.
 */
#include "states/video/VNVideoController.h"

#include "avatar/AvatarEx.h"
#include "avatar/animation/VNAnimator.h"
#include "engine/base/NameHash.h"
#include "engine/base/Time.h"
#include "engine/scene/Node.h"
#include "states/video/VNVideoPlayer.h"
#include "wardrobe/ECAvatarManager.h"

#include <algorithm>

void VNVideoController::onErrorReceived(const std::string& message) {
    Log::Warning("VNVideoController message: {}", message);
}

void VNVideoController::Bind() {
    if (!m_vnvideo_player)
        return;
    VNVideoPlayer& player = *m_vnvideo_player;
    // Empty unless a shared_ptr owns the controller, so Bind cannot do its work from a
    // constructor.
    const std::weak_ptr<VNVideoController> weak = weak_from_this();
    // Each delegate calls the controller only while it lives.
    const auto call = [weak](auto member) {
        // Generic over its arguments, so one lambda serves events with no argument, a frame index
        // or a message. The call goes through a member pointer, so overrides in derived classes
        // are reached.
        return [weak, member](auto... args) {
            if (const auto controller = weak.lock())
                ((*controller).*member)(args...);
        };
    };
    player.OnVNVPPrepareCompleted = call(&VNVideoController::onPrepareCompleted);
    player.OnVNVPStarted = call(&VNVideoController::onStarted);
    player.OnVNVPLoopPointReached = call(&VNVideoController::onLoopPointReached);
    player.OnVNVPFrameReady = call(&VNVideoController::onFrameReady);
    player.OnVNVPFrameDropped = call(&VNVideoController::onFrameDropped);
    player.OnVNVPSeekCompleted = call(&VNVideoController::onSeekCompleted);
    player.OnVNVPErrorReceived = call(&VNVideoController::onErrorReceived);
}

void VNVideoController::Unbind() {
    if (!m_vnvideo_player)
        return;
    VNVideoPlayer& player = *m_vnvideo_player;
    player.OnVNVPPrepareCompleted = nullptr;
    player.OnVNVPStarted = nullptr;
    player.OnVNVPLoopPointReached = nullptr;
    player.OnVNVPFrameReady = nullptr;
    player.OnVNVPFrameDropped = nullptr;
    player.OnVNVPSeekCompleted = nullptr;
    player.OnVNVPErrorReceived = nullptr;
}

std::int32_t VNVideoControllerFakeShadow::VNVCFakeShadowData::calculateNameHash() const {
    // Must be the same hash that the animator reports as shortNameHash, or no section is ever
    // found.
    return engine::NameHash(m_name);
}

const std::unordered_map<std::int32_t, VNVideoControllerFakeShadow::VNVCFakeShadowData>&
VNVideoControllerFakeShadow::sections() {
    // In twelfths of a second, the video's frames.
    static const auto& kSections = *[] {
        const struct {
            const char* name;
            int start;
            int length;
        } rows[] = {
            {"biao_zhun_zhan_li", 0, 50},
            {"qing_qu_zhan_li", 50, 67},
            {"biao_zhun_zhan_li_2_tiao_shen_ti", 117, 4},
            {"tiao_shen_ti", 121, 36},
            {"tiao_shen_ti_2_biao_zhun_zhan_li", 157, 4},
            {"biao_zhun_zhan_li_2_mei_jia", 161, 28},
            {"mei_jia_2_biao_zhun_zhan_li", 189, 34},
            {"huan_zhuang", 223, 86},
            {"ru_chang", 337, 62},
        };
        // Never deleted, so the returned reference stays valid even while other statics are
        // destroyed at exit.
        auto* table = new std::unordered_map<std::int32_t, VNVCFakeShadowData>;
        for (const auto& row : rows) {
            // The row 50, 67 becomes a start of about 4.17 s and a length of about 5.58 s.
            // Dividing by 12.0 rather than 12 keeps the fractions.
            VNVCFakeShadowData data{row.name, row.start / 12.0, row.length / 12.0};
            // std::move only casts here, and the entry is built inside emplace, so the hash is
            // taken while the name is still in place.
            table->emplace(data.calculateNameHash(), std::move(data));
        }
        return table;
    }();
    return kSections;
}

VNVideoControllerFakeShadow::VNVideoControllerFakeShadow(const Handle<AvatarEx>& avatar, Handle<VNVideoPlayer> player)
    : VNVideoController(std::move(player)), m_avatarEx(avatar), m_vnanimator(avatar ? avatar->animator() : nullptr) {
    // Has the table built by now rather than during an update.
    sections();
}

void VNVideoControllerFakeShadow::initControler() {
    if (m_vnvideo_player)
        m_vnvideo_player->initVNPlayer(VNVideoPlayer::VNVideoPlayerInitParams{
            .m_audio_enabled = false, .m_video_time_source = engine::VideoTimeSource::GameClock});
    Bind();
}

void VNVideoControllerFakeShadow::uninitControler() {
    // Needs the player, so it comes before the pointer is cleared below.
    Unbind();
    if (m_vnvideo_player) {
        m_vnvideo_player->uninitVNPlayer();
        m_vnvideo_player = nullptr;
    }
}

void VNVideoControllerFakeShadow::updateController(float /*t*/) {
    if (!m_vnvideo_player)
        return;
    if (const std::optional<double> time = shadowTime()) {
        // Does nothing while the video is playing, so this only restarts it after a stop; the seek
        // sets the position on every update.
        m_vnvideo_player->playVideo();
        m_vnvideo_player->seekVideo(*time);
    } else {
        m_vnvideo_player->stopVideo();
    }
}

std::optional<double> VNVideoControllerFakeShadow::shadowTime() const {
    // A destroyed animator, as after the avatar's removal, reads as none.
    if (!m_vnanimator || m_vnanimator->layerCount() < 1)
        return std::nullopt;
    // During a fade the incoming state wins. A hash of 0 stands for no such state, and then the
    // current one is used.
    VNAnimatorStateInfo state = m_vnanimator->GetNextAnimatorStateInfo(0);
    if (state.shortNameHash == 0)
        state = m_vnanimator->GetCurrentAnimatorStateInfo(0);
    if (state.shortNameHash == 0)
        return std::nullopt;
    const auto found = sections().find(state.shortNameHash);
    if (found == sections().end())
        return std::nullopt;
    const VNVCFakeShadowData& section = found->second;
    const double spent = state.accumedTime;
    // For tiao_shen_ti, which starts at 121 / 12 = 10.08 s and is 3 s long, 1.5 s spent gives
    // 11.58 s, and 4 s spent holds at 13.08 s. A negative time counts as 0.
    return spent > section.m_length ? section.m_start_time + section.m_length
                                    : section.m_start_time + std::max(0.0, spent);
}

void VNVideoControllerExample::Update() {
    if (hasInited)
        return;
    // Tried again in every update until the avatar and its animator are there.
    const Handle<AvatarEx> avatar = ECAvatarManager::mainAvatar();
    if (!avatar || !avatar->animator())
        return;
    Handle<VNVideoPlayer> player;
    if (const Handle<Node> scene = engine::Node::FindInScene("Scene"))
        player = scene->GetComponentInChildren<VNVideoPlayer>();
    // The player may be null here: the controller is made all the same, its updates do nothing,
    // and no second search follows.
    m_fake_shadow = std::make_shared<VNVideoControllerFakeShadow>(avatar, player);
    m_fake_shadow->initControler();
    hasInited = true;
}

void VNVideoControllerExample::LateUpdate() {
    // Null until Update has found an animator, and again after OnDestroy.
    if (m_fake_shadow)
        m_fake_shadow->updateController(engine::Time::deltaTime());
}

void VNVideoControllerExample::OnDestroy() {
    // The member is emptied first, while the local pointer keeps the controller alive until
    // uninitControler returns.
    if (const auto controller = std::exchange(m_fake_shadow, nullptr))
        controller->uninitControler();
}
