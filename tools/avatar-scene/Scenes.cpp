#include "tools/avatar-scene/Scenes.h"

#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "avatar/spring/SpringColliderManager.h"
#include "avatar/spring/SpringHair.h"
#include "core/AsyncResultBox.h"
#include "core/EngineHelper.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "engine/base/Time.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "hair/SpringBone.h"
#include "hair/SpringColliders.h"

#include <fmt/format.h>

#include <functional>
#include <map>

namespace Scenes {

namespace {

using SpringDynamics::SpringHair;

constexpr const char* kSpringHairNode = "__SceneSpringHair";

/// Keeps a material that a scene made for as long as its node lives.
class SceneMaterial final : public engine::Component {
public:
    Owned<engine::Material> material;
};

Json ToJson(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

void Plain(const Handle<AvatarEx>&, const Json&) {}

/// Shows the GPU-simulated copy of a spring hair in place of the worn one, whose bones go on stepping unseen, and keeps
/// the body's colliders in step with a collider manager on the skeleton's root.
void SpringHairScene(const Handle<AvatarEx>& avatar, const Json& numbers) {
    const Handle<engine::SkinnedMeshRenderer> worn = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Hair);
    if (worn)
        worn->setEnabled(false);
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    if (const Handle<Node> old = holder->Find(kSpringHairNode))
        engine::DestroyImmediate(old);

    // The packaged copy is a text resource, read through the component's own field.
    const std::string resource = numbers.at("hair").get<std::string>();
    std::optional<std::string> text = engine::Resources::LoadText(resource);
    if (!text || text->empty())
        throw std::runtime_error(fmt::format("the spring-hair scene's hair {} is missing", resource));
    const Handle<Node> node = Node::Create(kSpringHairNode, holder);
    const Handle<SpringHair> gpuHair = node->AddComponent<SpringHair>();
    gpuHair->avatarRootTransform = avatar->rootBone();
    gpuHair->hairDataText = std::move(*text);
    const Ref<AvatarHairData> hair = gpuHair->ReadHairDataText();
    // Held by the component until its materials are built; given before it starts, so that it is fitted to the head
    // here rather than read again unfitted.
    gpuHair->setHairData(hair);

    const auto box =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp);
    hair->AsyncBuildRuntimeData(box, [gpuHair, avatar, hair, worn] {
        if (!gpuHair || !avatar)
            return;
        const std::shared_ptr<AvatarHeadPart> head = avatar->headPart();
        gpuHair->Initialize(hair, avatar, AvatarHelper::GetGenFaceStandardSkeletonMeshData(),
                            head ? head->curGenFaceHeadDiffMeshData() : nullptr);
        // Coloured like the worn hair, whose colour the avatar's document sets.
        const Handle<engine::MeshRenderer> shown = gpuHair->hairMeshRenderer();
        if (shown && worn && worn->sharedMaterial()) {
            Owned<engine::Material> copy = engine::Create<engine::Material>(worn->sharedMaterial());
            copy->EnableKeyword("_KEYWORDVERTEXREPLACE_PNT");
            shown->setSharedMaterial(copy);
            gpuHair->node()->AddComponent<SceneMaterial>()->material = std::move(copy);
        }
    });
    box->CheckAndProcessError();

    if (const Handle<Node> root = avatar->rootBone())
        EngineHelper::GetComponent<SpringDynamics::SpringColliderManager>(root);
}

const std::map<std::string, std::function<void(const Handle<AvatarEx>&, const Json&)>, std::less<>>& Table() {
    static const auto& kScenes =
        *new std::map<std::string, std::function<void(const Handle<AvatarEx>&, const Json&)>, std::less<>>{
            {"plain", Plain},
            {"spring-hair", SpringHairScene},
        };
    return kScenes;
}

Json SpringBones(const Handle<AvatarEx>& avatar) {
    Json bones = Json::array();
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    for (const Handle<SpringDynamics::SpringManager>& manager :
         holder->GetComponentsInChildren<SpringDynamics::SpringManager>(true))
        for (const Handle<SpringDynamics::SpringBone>& bone : manager->springBones())
            if (bone)
                bones.push_back({{"name", bone->node()->name()},
                                 {"position", ToJson(bone->node()->position())},
                                 {"tip", ToJson(bone->tip().current)},
                                 {"length", bone->segmentLength()},
                                 {"radius", bone->radius}});
    return bones;
}

Json Colliders(const Handle<AvatarEx>& avatar) {
    Json colliders = Json::array();
    if (!avatar->rootBone())
        return colliders;
    for (const Handle<VNCollider>& collider : avatar->rootBone()->GetComponentsInChildren<VNCollider>(true)) {
        const std::optional<SpringDynamics::SpringColliderShape> shape = SpringDynamics::ShapeInWorld(collider);
        if (!shape)
            continue;
        const auto [a, b] = shape->Ends();
        colliders.push_back({{"bone", collider->node()->name()},
                             {"kind", shape->capsule ? "capsule" : "sphere"},
                             {"ends", Json::array({ToJson(a), ToJson(b)})},
                             {"radius", shape->radius}});
    }
    return colliders;
}

Json GpuHair(const Handle<AvatarEx>& avatar) {
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    const Handle<SpringHair> hair = holder->GetComponentInChildren<SpringHair>(true);
    if (!hair || !hair->runtimeData() || !hair->runtimeData()->buffer(SpringHair::HairVertexPositions))
        return nullptr;
    const SpringHair::RuntimeData& data = *hair->runtimeData();
    Json strands = Json::array();
    for (const SpringHair::StrandInfo& strand : data.strandInfosCache)
        strands.push_back({strand.boneCount, strand.rootBoneIndex});
    Json bones = Json::array();
    struct Point {
        float x, y, z;
    };
    for (const Point& p : data.buffer(SpringHair::HairVertexPositions)->GetData<Point>())
        bones.push_back({p.x, p.y, p.z});
    Json sent = Json::array();
    if (const SpringDynamics::SpringHairSimulation* simulation = data.simulation.get())
        if (simulation->collidersBuffer()) {
            const auto colliders = simulation->collidersBuffer()->GetData<SpringDynamics::SpringHairCollider>();
            for (int i = 0; i < simulation->colliderCount(); ++i) {
                const auto& c = colliders[i];
                sent.push_back({c.center1AndRadius.x, c.center1AndRadius.y, c.center1AndRadius.z, c.center1AndRadius.w,
                                c.center2AndRadiusSquared.x, c.center2AndRadiusSquared.y, c.center2AndRadiusSquared.z,
                                c.center2AndRadiusSquared.w});
            }
        }
    return {{"strands", strands},
            {"bones", bones},
            {"maxBonesPerStrand", data.maxNumOfBonesPerStrand},
            {"colliders", sent}};
}

} // namespace

bool Exists(const std::string& scene) {
    return Table().contains(scene);
}

void Assemble(const std::string& scene, const Handle<AvatarEx>& avatar, const Json& numbers) {
    Table().at(scene)(avatar, numbers);
}

Json Probe(const Handle<AvatarEx>& avatar) {
    Json probe{{"frame", engine::Time::frameCount()}};
    if (!avatar)
        return probe;
    BoneHashNameHelper::Init();
    const BoneMap bones = EngineHelper::BuildBoneTable(avatar->rootBone(), "Root", true);
    const auto headLine = bones.find(BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::HeadLine]);
    Json matrix = nullptr;
    if (headLine != bones.end() && headLine->second) {
        matrix = Json::array();
        const Mat4& m = headLine->second->localToWorldMatrix();
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                matrix.push_back(m[column][row]);
    }
    probe["headLine"] = matrix;
    // The two bones whose distance sizes the shoulder capsule.
    Json shoulders = Json::array();
    for (const int slot : {BoneHashNameHelper::LeftShoulderAdj, BoneHashNameHelper::RightShoulderAdj}) {
        const auto bone = bones.find(BoneHashNameHelper::boneHashNameTable()[slot]);
        if (bone != bones.end() && bone->second)
            shoulders.push_back(ToJson(bone->second->position()));
    }
    probe["shoulderAdjust"] = shoulders;
    probe["springBones"] = SpringBones(avatar);
    probe["colliders"] = Colliders(avatar);
    probe["springHair"] = GpuHair(avatar);
    return probe;
}

} // namespace Scenes
