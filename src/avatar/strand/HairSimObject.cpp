/*
 * Sets up one hair from its files, asset or data, and passes the manager's calls on to its parts.
 * The three initializeObject overloads form a chain from bytes to asset to data; the last one
 * makes the wind, the collision meshes and the parts and only then registers with the manager.
 * updateObject then runs once for each update by the manager and works through pose, data, wind,
 * collision meshes and parts in that order. Draws, notices and resets reach the parts through
 * Forward, which works on a filtered copy of the list. uninitializeObject unregisters first and
 * then lets parts, meshes and data go.
 */
#include "avatar/strand/HairSimObject.h"

#include "avatar/AvatarEx.h"
#include "avatar/blendshape/BlendShapeAnimator.h"
#include "avatar/strand/HairSimCollisionMesh.h"
#include "avatar/strand/HairSimData.h"
#include "avatar/strand/HairSimManager.h"
#include "avatar/strand/HairSimObjectPart.h"
#include "avatar/strand/HairSimObjectPartMesh.h"
#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "engine/base/Error.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "hair/HairSimRandomWind.h"

namespace HairSim {

namespace {

/// The hair manager updates before the avatar's own late update has put its body form and the parts' bone placements
/// over the animator's pose; the skinned skin shows them, so the hair's bones are read with them.
void FinishWearersPose(Handle<Node> node) {
    // Climbs from the hair's own node towards the root and stops at the first AvatarEx, so with
    // nested avatars only the nearest one is finished. A null node, or a chain without an avatar,
    // ends the loop with nothing done.
    for (; node; node = node->parent()) {
        if (const Handle<::AvatarEx> avatar = node->GetComponent<::AvatarEx>()) {
            avatar->FinishPose();
            return;
        }
    }
}

/// The animator's buffers of this frame, fetched through a weak hold: it releases them when cleared, rebuilt or
/// destroyed. The hair manager's late update may come before the animator's, which then shapes this frame first.
HairSimBlendShapeSource BlendShapeSourceOf(const Handle<BlendShapeAnimator>& animator) {
    // Without an animator the result is an empty std::function. Calling it would throw
    // std::bad_function_call, so a holder has to test it first.
    if (!animator)
        return {};
    // The handle is captured by value and tested at every call, because the animator may be
    // destroyed or disabled after the part was made. An inactive animator gives an empty set of
    // buffers.
    return [animator]() -> HairSimBlendShapeBuffers {
        if (!animator || !animator->isActiveAndEnabled())
            return {};
        animator->UpdateFrame();
        return {animator->initialNormalBuffer(), animator->transformedPositionBuffer(),
                animator->transformedNormalBuffer(), animator->transformedTangentBuffer()};
    };
}

bool Visible(const HairSimObjectPart& part) {
    return part.isPartVisible();
}
// The shadow-map draw uses this filter; the screen-shadow draw and both transmittance draws use
// the receiver filter below. A part that casts but does not receive is therefore missing from the
// transmittance maps too.
bool VisibleCaster(const HairSimObjectPart& part) {
    return part.isPartVisible() && part.isPartCastShadow();
}
bool VisibleReceiver(const HairSimObjectPart& part) {
    return part.isPartVisible() && part.isPartReceiveShadow();
}

// Lets hidden parts through as well, so that updates, notices and resets reach them. Disabled
// parts are still left out by PartsWhere.
bool Any(const HairSimObjectPart& /*part*/) {
    return true;
}

} // namespace

// The part's kind counts only for HST_Hair; fine hair and fur give the same class for every kind.
// Nothing is initialised here, so the caller still has to call initializeObjectPart on the result.
std::shared_ptr<HairSimObjectPart> CreateObjectPart(HairSimType hairType, EHairSimHairType partKind,
                                                    const HairSimBlendShapeSource& blendShapes) {
    switch (hairType) {
    case HairSimType::HST_Hair:
        switch (partKind) {
        case EHairSimHairType::EHSHT_Strand: return std::make_shared<HairSimObjectPartHairStrand>();
        case EHairSimHairType::EHSHT_StrandWithMesh: return std::make_shared<HairSimObjectPartHairSWM>();
        case EHairSimHairType::EHSHT_StrandMesh: return std::make_shared<HairSimObjectPartHairStrandMesh>();
        case EHairSimHairType::EHSHT_SkinnedMesh: return std::make_shared<HairSimObjectPartHairSkinnedMesh>();
        case EHairSimHairType::EHSHT_StrandStatic: return std::make_shared<HairSimObjectPartHairStrandStatic>();
        }
        return nullptr;
    case HairSimType::HST_Fine: {
        auto fine = std::make_shared<HairSimObjectPartFine>();
        // Has to be set before initializeObjectPart, which passes this member on when it makes the
        // fine hair's runtime data and simulation.
        fine->m_blend_shapes = blendShapes;
        return fine;
    }
    case HairSimType::HST_Fur: return std::make_shared<HairSimObjectPartFur>();
    }
    // A type outside the three cases ends here. A hair of such a type gets no parts, yet it is
    // still registered with the manager.
    return nullptr;
}

bool HairSimObject::initializeObject(const std::optional<Bytes>& asset_file,
                                     const std::optional<Bytes>& collision_asset_file) {
    if (!asset_file)
        return false;
    const Ref<AvatarStrandHairData> asset = AvatarStrandHairData::createFrom(asset_file);
    if (!asset)
        return false;
    return initializeObject(asset, HairSimCollisionAsset::createFrom(collision_asset_file));
}

// m_data is assigned only in the next overload, so when the new data object cannot be set up, the
// member keeps what it held before the call.
bool HairSimObject::initializeObject(const Ref<AvatarStrandHairData>& asset,
                                     std::shared_ptr<HairSimCollisionAsset> collision) {
    if (!asset)
        return false;
    auto data = std::make_shared<HairSimData>();
    if (!data->initializeData(Handle<HairSimObject>(this), asset, std::move(collision)))
        return false;
    return initializeObject(data);
}

bool HairSimObject::initializeObject(const std::shared_ptr<HairSimData>& data) {
    if (!data)
        return false;
    // Comes first because the four steps after it read m_data. The wind has to come before the
    // parts, as createObjectParts hands m_random_wind to each of them.
    m_data = data;
    createWind();
    createCollisionMeshs();
    createObjectParts();
    setupTransform();
    // The instance is none while the module shuts down. The hair is then set up but not
    // registered, and the answer is still true.
    if (const Handle<HairSimManager> manager = HairSimManager::instance())
        manager->AddObject(this);
    return true;
}

void HairSimObject::uninitializeObject() {
    // At teardown the manager may be gone already; asking for the instance then would make a new one.
    if (const Handle<HairSimManager> manager = HairSimManager::existing())
        manager->RemoveObject(this);
    // std::exchange empties the member before the loop runs, so a second call, or one made while a
    // part is being released, finds nothing to release twice.
    for (const std::shared_ptr<HairSimObjectPart>& part : std::exchange(m_parts, {}))
        part->uninitializeObjectPart();
    for (const std::shared_ptr<HairSimCollisionMesh>& mesh : std::exchange(m_collision_meshs, {}))
        mesh->uninitializeCollisionMesh();
    if (m_data)
        m_data->uninitializeData();
}

void HairSimObject::Start() {
    // The result is not looked at. If the bytes do not read, no data are assigned, and without
    // data updateObject returns at its first test.
    if (m_do_auto_run)
        initializeObject(m_asset_file, m_collision_asset_file);
}

void HairSimObject::createWind() {
    const Ref<ADE::AvatarStrandHairDataEntity>& hair = m_data->entity();
    // createObjectParts and setupTransform stop at the same test, so a hair without its entity has
    // no wind and no parts, and its node keeps the pose it had.
    if (!hair)
        return;
    m_random_wind = std::make_shared<HairSimRandomWind>();
    m_random_wind->windConfig = hair->m_wind_config;
    m_random_wind->Start();
}

void HairSimObject::createCollisionMeshs() {
    if (!m_data->m_collision_asset)
        return;
    for (const HairSimPartCollisionAsset& part : m_data->m_collision_asset->m_part_assets) {
        auto mesh = std::make_shared<HairSimCollisionMesh>();
        // The mesh shares the hold on the whole collision file, which the data keep until they let go. A mesh whose
        // bounds make no field is left out alone: the hair and its other meshes go on without it.
        try {
            // The pointer goes to one element of m_part_assets, while the reference count is that
            // of the whole asset. The count keeps the list alive but not the elements in place, so
            // the list must not be changed in a way that moves them while meshes exist.
            mesh->initializeCollisionMesh(
                std::shared_ptr<const HairSimPartCollisionAsset>(m_data->m_collision_asset, &part));
        } catch (const engine::InvalidDataError& error) {
            Log::Error("A collision mesh of the hair was left out: {}", error.what());
            continue;
        }
        m_collision_meshs.push_back(std::move(mesh));
    }
}

void HairSimObject::createObjectParts() {
    const Ref<ADE::AvatarStrandHairDataEntity>& hair = m_data->entity();
    if (!hair)
        return;
    const HairSimBlendShapeSource blendShapes = BlendShapeSourceOf(m_blend_shape_animator);
    for (const std::shared_ptr<HairSimPartAsset>& asset : hair->m_part_assets) {
        if (!asset)
            continue;
        std::shared_ptr<HairSimObjectPart> part = CreateObjectPart(hair->m_type, asset->m_type, blendShapes);
        // Skipped without a log, so m_parts can be shorter than the asset list. With three assets
        // of which the second is null, m_parts[1] belongs to the third; the two lists must not be
        // paired by index.
        if (!part)
            continue;
        part->initializeObjectPart(m_data, asset, m_random_wind);
        m_parts.push_back(std::move(part));
    }
}

void HairSimObject::setupTransform() {
    const Ref<ADE::AvatarStrandHairDataEntity>& hair = m_data->entity();
    if (!hair)
        return;
    // The pose is local, so the hair's place in the world depends on the parent of its node. A
    // local pose set before this point is overwritten.
    node()->setLocalPosition(hair->m_root_bone_local_position);
    node()->setLocalRotation(hair->m_root_bone_local_quaternion);
    node()->setLocalScale(hair->m_root_bone_local_scale);
}

void HairSimObject::updateObject(float dt) {
    if (!m_data)
        return;
    FinishWearersPose(node());
    m_data->updateData(dt);
    if (m_random_wind)
        m_random_wind->DoUpdate(dt);
    // Lists of a file that do not match raise their error when a mesh or part first reads them. That one is taken
    // out, logged once, so that the rest of this hair and the hair objects after it go on.
    if (m_do_collision) {
        // Walks a copy, because the handler erases from m_collision_meshs and would invalidate the
        // iterators of a loop over the member. The copy also keeps the failed mesh alive until the
        // loop is done.
        for (const std::shared_ptr<HairSimCollisionMesh>& mesh : std::vector(m_collision_meshs)) {
            try {
                mesh->SkinTheMesh(dt, *m_data);
                mesh->AccumulateSDF(dt, *m_data);
            } catch (const engine::OutOfRangeError& error) {
                Log::Error("A collision mesh of the hair was taken out: {}", error.what());
                mesh->uninitializeCollisionMesh();
                std::erase(m_collision_meshs, mesh);
            }
        }
    }
    if (m_do_update) {
        // Copied after the collision loop, so a mesh taken out there is not handed to the parts.
        const std::vector<std::shared_ptr<HairSimCollisionMesh>> meshes = m_collision_meshs;
        // Hidden parts are included because strand parts recompute fade and LOD in updatePart
        // before they test their visibility; left out, they would keep old values.
        Forward(true, Any, [&](HairSimObjectPart& part) {
            try {
                part.updatePart(dt, meshes, m_do_collision);
            } catch (const engine::OutOfRangeError& error) {
                // Without its asset the part is no longer enabled: neither updated nor drawn.
                Log::Error("A part of the hair was taken out: {}", error.what());
                part.uninitializeObjectPart();
            }
        });
    }
}

template <class Filter>
std::vector<std::shared_ptr<HairSimObjectPart>> HairSimObject::PartsWhere(Filter filter) const {
    std::vector<std::shared_ptr<HairSimObjectPart>> chosen;
    for (const std::shared_ptr<HairSimObjectPart>& part : m_parts) {
        if (part->isPartEnabled() && filter(*part))
            chosen.push_back(part);
    }
    return chosen;
}

// The filter has run over all the parts before the first request goes out, so what one request
// changes does not alter who is chosen in this pass. The shared pointers in the copy keep the
// parts alive meanwhile.
template <class Filter, class Request>
void HairSimObject::Forward(bool allowed, Filter filter, Request request) const {
    if (!allowed)
        return;
    for (const std::shared_ptr<HairSimObjectPart>& part : PartsWhere(filter))
        request(*part);
}

void HairSimObject::onCameraRenderNotify(const CameraRenderNotice& notice) {
    Forward(true, Any, [&](HairSimObjectPart& part) { part.onCameraRenderNotify(notice); });
}

void HairSimObject::reSimulationObject() {
    Forward(true, Any, [](HairSimObjectPart& part) { part.reSimulationObject(); });
}

void HairSimObject::renderMesh() {
    Forward(m_do_render_object, Visible, [](HairSimObjectPart& part) { part.renderPartMesh(); });
}

void HairSimObject::renderStrand(int step) {
    Forward(m_do_render_object, Visible, [&](HairSimObjectPart& part) { part.renderPartStrand(step); });
}

void HairSimObject::renderShadowMapStrand(const Handle<engine::Material>& material) {
    Forward(m_do_render_shadow, VisibleCaster,
            [&](HairSimObjectPart& part) { part.renderPartShadowMapStrand(material); });
}

void HairSimObject::renderScreenShadowStrand(const Handle<engine::Material>& material) {
    Forward(m_do_render_shadow, VisibleReceiver,
            [&](HairSimObjectPart& part) { part.renderPartScreenShadowStrand(material); });
}

void HairSimObject::renderEffectiveTransmittanceDepthMapStrand(const Handle<engine::Material>& material) {
    Forward(m_do_render_effective_transmittance, VisibleReceiver,
            [&](HairSimObjectPart& part) { part.renderEffectiveTransmittanceDepthMapStrand(material); });
}

void HairSimObject::renderEffectiveTransmittanceOpticalDepthMapStrand(const Handle<engine::Material>& material) {
    Forward(m_do_render_effective_transmittance, VisibleReceiver,
            [&](HairSimObjectPart& part) { part.renderEffectiveTransmittanceOpticalDepthMapStrand(material); });
}

void HairSimObject::renderForTest() {
    // Collision meshes need their test switch and m_do_collision, without which updateObject does
    // not refresh them. Parts need only their own test switch and are asked even when hidden.
    if (m_do_render_for_test_collision && m_do_collision) {
        for (const std::shared_ptr<HairSimCollisionMesh>& mesh : m_collision_meshs)
            mesh->renderForTest();
    }
    Forward(m_do_render_for_test_part, Any, [](HairSimObjectPart& part) { part.renderForTest(); });
}

bool HairSimObject::getHairSimType(HairSimType& type) const {
    type = HairSimType::HST_Hair;
    if (!m_data || !m_data->entity())
        return false;
    // Passed on unchecked, so a caller that uses the type as an index has to test its range first.
    type = m_data->entity()->m_type;
    return true;
}

} // namespace HairSim
