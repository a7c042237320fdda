/*
 * Builds named demonstration scenes round the main avatar and reads back, as JSON, what the engine
 * then holds. Assemble looks the name up in one table and calls the function found there with the
 * avatar and the scene's numbers. The spring-hair and blend-shapes scenes find their earlier nodes
 * by fixed names and destroy them first, so assembling twice does not pile them up. Probe is not
 * told which scene was assembled: the readers here look for their own components in the live scene
 * and give null or empty lists where there are none.
 */
#include "tools/avatar-scene/Scenes.h"

#include "app/AvatarScene.h"
#include "avatar/AvatarEx.h"
#include "avatar/AvatarHelper.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/TestFaceMotion.h"
#include "avatar/blendshape/BlendShapeAnimator.h"
#include "avatar/blendshape/BlendShapeAssets.h"
#include "avatar/blendshape/BlendShapeController.h"
#include "avatar/parts/AvatarHeadPart.h"
#include "avatar/spring/SpringColliderManager.h"
#include "avatar/spring/SpringHair.h"
#include "avatar/strand/HairSimObject.h"
#include "avatar/strand/HairSimObjectPart.h"
#include "avatar/strand/HairSimObjectPartMesh.h"
#include "avatar/strand/HairSimRuntimeDataStrand.h"
#include "avatar/strand/HairSimRuntimeDataStrandMesh.h"
#include "avatar/strand/HairSimSimulationStrand.h"
#include "core/AsyncResultBox.h"
#include "core/EngineHelper.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "engine/animation/ShapeAnimationController.h"
#include "engine/assets/TextAsset.h"
#include "engine/base/Time.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/SkinnedMeshRenderer.h"
#include "engine/math/Random.h"
#include "engine/platform/Resources.h"
#include "engine/scene/Node.h"
#include "engine/video/VideoPlayer.h"
#include "hair/HairSimPartAsset.h"
#include "hair/HairSimRandomWind.h"
#include "hair/SpringBone.h"
#include "hair/SpringColliders.h"
#include "render/PlatformRenderDriver.h"
#include "states/video/ShadowVideoScene.h"
#include "states/video/VNVideoController.h"
#include "states/video/VNVideoPlayer.h"
#include "tools/avatar-scene/ViewerScene.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

namespace Scenes {

namespace {

using SpringDynamics::SpringHair;

constexpr const char* kSpringHairNode = "__SceneSpringHair";

/// Keeps a material that a scene made for as long as its node lives.
class SceneMaterial final : public engine::Component {
public:
    // The owning reference. Without it the copy would end with the callback that makes it, while
    // the renderer still draws with it.
    Owned<engine::Material> material;
};

/// Keeps the assets that a scene read for as long as its node lives.
class SceneAssets final : public engine::Component {
public:
    // Destroying the component releases the whole list at once, so whatever uses these assets
    // should go first.
    std::vector<Owned<engine::Object>> objects;
    template <class T>
    Handle<T> Keep(Owned<T> object) {
        // The handle is taken before the move, which leaves the parameter empty. It stays good for
        // as long as this component lives.
        const Handle<T> kept = object;
        objects.emplace_back(std::move(object));
        return kept;
    }
};

// Throws when the resource is missing, and the parser throws when it is malformed, so callers go
// on without a check of their own.
Json ReadJsonResource(const std::string& name) {
    const std::optional<std::string> text = engine::Resources::LoadText(name);
    if (!text)
        throw std::runtime_error(fmt::format("the resource {} is missing", name));
    return Json::parse(*text);
}

// Needs at least three numbers: at() throws on a shorter list, and further entries are ignored.
Vec3 ToVec3(const Json& list) {
    return {list.at(0).get<float>(), list.at(1).get<float>(), list.at(2).get<float>()};
}

Json ToJson(const Vec3& v) {
    return Json::array({v.x, v.y, v.z});
}

// Leaves the avatar as it is. The parameters are there to fit the signature that the scene table
// asks for.
void Plain(const Handle<AvatarEx>&, const Json&) {}

/// Shows the GPU-simulated copy of a spring hair in place of the worn one, whose bones go on stepping unseen, and keeps
/// the body's colliders in step with a collider manager on the skeleton's root.
void SpringHairScene(const Handle<AvatarEx>& avatar, const Json& numbers) {
    const Handle<engine::SkinnedMeshRenderer> worn = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Hair);
    if (worn)
        worn->setEnabled(false);
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    // Removed at once, not at the end of the frame, because the new node takes the same name under
    // the same holder.
    if (const Handle<Node> old = holder->Find(kSpringHairNode))
        engine::DestroyImmediate(old);

    // The packaged copy is a text resource, read through the component's own field.
    const std::string resource = numbers.at("hair").get<std::string>();
    // Loaded before the new node is made, so a missing or empty resource throws without leaving a
    // half-built hair behind.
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
    // The callback may run after this function has returned. It holds the hair data by reference,
    // which keeps that alive, but the component and the avatar may be gone by then and are tested
    // first.
    hair->AsyncBuildRuntimeData(box, [gpuHair, avatar, hair, worn] {
        if (!gpuHair || !avatar)
            return;
        const std::shared_ptr<AvatarHeadPart> head = avatar->headPart();
        gpuHair->Initialize(hair, avatar, AvatarHelper::GetGenFaceStandardSkeletonMeshData(),
                            head ? head->curGenFaceHeadDiffMeshData() : nullptr);
        // Coloured like the worn hair, whose colour the avatar's document sets.
        const Handle<engine::MeshRenderer> shown = gpuHair->hairMeshRenderer();
        if (shown && worn && worn->sharedMaterial()) {
            // A copy, because the keyword enabled on it below would otherwise change the worn
            // hair's material too. The renderer gets it before it is moved into the component that
            // keeps it, since the move empties this variable.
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

constexpr const char* kSecondHeadNode = "__SceneSecondHead";
constexpr const char* kFineHairNode = "__SceneFineHair";
constexpr const char* kEyeRendererNode = "__Mesh_EyeBall";

/// The skinning of a vertex by a renderer's bones as they stand now.
Mat4 PoseOf(const engine::SkinnedMeshRenderer& renderer, int vertex) {
    const engine::Mesh& mesh = *renderer.sharedMesh();
    const std::vector<Handle<Node>>& bones = renderer.bones();
    // Takes a point from the mesh's bind pose into the bone's own space and from there to the
    // world. A bone that is negative, out of range, null or without a bind pose falls back to the
    // renderer's node, as if the mesh were not skinned.
    const auto boneMatrix = [&](int bone) {
        return bone >= 0 && bone < static_cast<int>(bones.size()) && bones[bone] &&
                       bone < static_cast<int>(mesh.bindPoses().size())
                   ? bones[bone]->localToWorldMatrix() * mesh.bindPoses()[bone]
                   : renderer.node()->localToWorldMatrix();
    };
    // A mesh without weights, or with fewer weights than vertices, is placed by its node; -1 is
    // passed to get that fallback.
    if (vertex >= static_cast<int>(mesh.boneWeights().size()))
        return boneMatrix(-1);
    const engine::BoneWeight& weights = mesh.boneWeights()[vertex];
    // A weighted sum that starts from the zero matrix, not the identity. With weights 0.75 and
    // 0.25 on two bones the pose is 0.75 of the first matrix plus 0.25 of the second. The weights
    // are expected to add up to 1, as nothing here normalises them.
    Mat4 pose(0);
    for (int k = 0; k < 4; ++k)
        pose += boneMatrix(weights.boneIndex[k]) * weights.weight[k];
    return pose;
}

/// The bone that carries most of a mesh's vertices, as its pose takes the mesh from its bind pose to the world.
Mat4 MainBonePose(const engine::SkinnedMeshRenderer& renderer) {
    const engine::Mesh& mesh = *renderer.sharedMesh();
    // Sums the weights by bone over all vertices. Two vertices weighted 0.6 and 0.7 to bone 3, and
    // 0.4 and 0.3 to bone 5, give 1.3 against 0.7, so bone 3 is chosen. On a tie the lower index
    // wins, because the map is ordered and the search keeps the first maximum.
    std::map<int, float> carried;
    for (const engine::BoneWeight& weights : mesh.boneWeights())
        for (int k = 0; k < 4; ++k)
            carried[weights.boneIndex[k]] += weights.weight[k];
    const auto main = std::ranges::max_element(carried, {}, [](const auto& entry) { return entry.second; });
    const std::vector<Handle<Node>>& bones = renderer.bones();
    // An empty map means a mesh without weights. In that case, and where the chosen bone has no
    // node or no bind pose, the renderer's node stands in, as it does in PoseOf.
    if (main == carried.end() || main->first < 0 || main->first >= static_cast<int>(bones.size()) ||
        !bones[main->first] || main->first >= static_cast<int>(mesh.bindPoses().size()))
        return renderer.node()->localToWorldMatrix();
    return bones[main->first]->localToWorldMatrix() * mesh.bindPoses()[main->first];
}

/// A renderer's mesh as its bones pose it now, in the space that `toHead` takes the world to, with its materials.
void AddPosedCopy(const engine::SkinnedMeshRenderer& renderer, const Mat4& toHead, const Handle<Node>& parent,
                  SceneAssets& kept) {
    const engine::Mesh& source = *renderer.sharedMesh();
    // Copies, so the renderer's shared mesh is left unchanged.
    std::vector<Vec3> positions = source.vertices(), normals = source.normals();
    std::vector<Vec4> tangents = source.tangents();
    for (int v = 0; v < static_cast<int>(positions.size()); ++v) {
        // Read from the right: the bones take the vertex to the world, then toHead takes it on
        // into the target space. It is worked out for each vertex because each has weights of its
        // own.
        const Mat4 pose = toHead * PoseOf(renderer, v);
        positions[v] = Vec3(pose * Vec4(positions[v], 1));
        // Only the rotation and scale part applies to a direction, and normalising removes the
        // scale again. A mesh may have fewer normals or tangents than vertices, hence the separate
        // checks.
        if (v < static_cast<int>(normals.size()))
            normals[v] = glm::normalize(glm::mat3(pose) * normals[v]);
        // The fourth component is the sign of the bitangent, not part of the direction, so it is
        // carried over untouched.
        if (v < static_cast<int>(tangents.size()))
            tangents[v] = Vec4(glm::normalize(glm::mat3(pose) * Vec3(tangents[v])), tangents[v].w);
    }
    // The component passed in owns the mesh, and the renderer made below only refers to it.
    const Handle<engine::Mesh> mesh = kept.Keep(Owned<engine::Mesh>(engine::Create<engine::Mesh>()));
    mesh->setVertices(std::move(positions));
    mesh->setNormals(std::move(normals));
    mesh->setTangents(std::move(tangents));
    mesh->setUv(0, source.uv(0));
    for (int sub = 0; sub < source.subMeshCount(); ++sub)
        mesh->SetTriangles(source.GetTriangles(sub), sub);
    const Handle<Node> node = Node::Create(renderer.node()->name(), parent);
    node->setLayer(renderer.node()->layer());
    const Handle<engine::MeshRenderer> shown = node->AddComponent<engine::MeshRenderer>();
    // A plain renderer is enough, since the pose is already baked into the vertices. The copy
    // therefore does not follow later movement of the bones. Its materials are shared with the
    // original, not copied.
    shown->setSharedMesh(mesh);
    shown->setSharedMaterials(renderer.sharedMaterials());
}

/// The fine hair of her brows on the head that the animator shapes, following its shapes: the hair object stands on
/// the animator's node, in whose space the shaped vertices are.
void AddFineHair(const Handle<BlendShapeAnimator>& animator, const std::string& resource) {
    const Handle<Node> place = animator->node();
    if (const Handle<Node> old = place->Find(kFineHairNode))
        engine::DestroyImmediate(old);
    std::optional<Bytes> file = engine::Resources::LoadBytes(resource);
    if (!file)
        throw std::runtime_error(fmt::format("the resource {} is missing", resource));
    // Its strands, and their screen shadows, are drawn only with the manager's strands on.
    AvatarScene::SwitchStrandsOn();
    // The animator makes its buffers as it starts; the fine hair chooses to follow them when it is set up.
    animator->Initialize(false);
    // The node is a child of the animator's and gets no offset, so both have the same space.
    const Handle<HairSim::HairSimObject> hair =
        Node::Create(kFineHairNode, place)->AddComponent<HairSim::HairSimObject>();
    hair->m_blend_shape_animator = animator;
    // Reading can fail without throwing, so the result is turned into an exception that names the
    // resource.
    if (!hair->initializeObject(file, std::nullopt))
        throw std::runtime_error(fmt::format("the fine hair {} does not read", resource));
}

/// The head's mesh again, with the expressions as the engine's own blend shapes and placed by its node alone.
Owned<engine::Mesh> SecondHeadMesh(const engine::Mesh& head, const BlendShapeSetMeshData& expressions) {
    // Bone weights and bind poses are not copied, which is what leaves the placing to the node.
    // Only the first set of texture coordinates is taken over.
    Owned<engine::Mesh> mesh = engine::Create<engine::Mesh>();
    mesh->setVertices(head.vertices());
    mesh->setNormals(head.normals());
    mesh->setTangents(head.tangents());
    mesh->setUv(0, head.uv(0));
    for (int sub = 0; sub < head.subMeshCount(); ++sub)
        mesh->SetTriangles(head.GetTriangles(sub), sub);
    // The head's vertices are in its bind pose; the bones only move them into place, which the node does here.
    for (engine::BlendShape& shape : BlendShapeAssets::DenseShapes(expressions, head.vertexCount()))
        mesh->AddBlendShape(std::move(shape));
    return mesh;
}

// Turns the states of the second head's resource into animation states. Every curve names the node
// it acts on, so the object passed here must be the name of the node that carries the mesh. A
// state and its clip share one name, and a clip loops unless the resource says otherwise.
std::vector<engine::ShapeAnimationState> ShapeStates(const Json& states, const std::string& object) {
    std::vector<engine::ShapeAnimationState> result;
    for (const Json& state : states) {
        const Json& clip = state.at("clip");
        engine::ShapeAnimationState entry{
            .name = state.at("name"),
            .parameter = state.at("parameter"),
            .value = state.at("value"),
            .clip = {.name = state.at("name"), .length = clip.at("length"), .loop = clip.value("loop", true)}};
        for (const Json& curve : clip.at("curves"))
            entry.clip.curves.push_back({object, curve.at("shape"), BlendShapeAssets::CurveOf(curve.at("keys"))});
        result.push_back(std::move(entry));
    }
    return result;
}

/// A blend-shape animator playing random clips on the main avatar's head, and beside it a second head whose engine
/// blend shapes a texture-frame controller follows, started and paused from its panel.
void BlendShapesScene(const Handle<AvatarEx>& avatar, const Json& numbers) {
    const Handle<engine::SkinnedMeshRenderer> head = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Head);
    if (!head || !head->sharedMesh() || !head->node()->parent())
        throw std::runtime_error("the blend-shapes scene needs the main avatar's head");
    // Seeded before the animator is made, with 1 by default, so that the random choice of clips
    // can be repeated from run to run.
    engine::Random::Seed(numbers.value("seed", 1));
    const Handle<Node> place = head->node()->parent();
    // The animator goes before the assets because it refers to them; the other way round it would
    // be left for a moment with data that no longer exists.
    if (const Handle<BlendShapeAnimator> old = place->GetComponent<BlendShapeAnimator>())
        engine::DestroyImmediate(old);
    if (const Handle<SceneAssets> old = place->GetComponent<SceneAssets>())
        engine::DestroyImmediate(old);
    const Handle<SceneAssets> assets = place->AddComponent<SceneAssets>();
    const Handle<BlendShapeSetMeshData> shapes =
        assets->Keep(BlendShapeAssets::ReadMeshData(ReadJsonResource(numbers.at("shapes"))));
    // The expressions hold offsets by vertex index, so with another head mesh they would move the
    // wrong vertices. The scene stops here instead.
    if (shapes->meshVertexCount != head->sharedMesh()->vertexCount())
        throw std::runtime_error(fmt::format("the expressions are for {} vertices, the head has {}",
                                             shapes->meshVertexCount, head->sharedMesh()->vertexCount()));
    const Handle<BlendShapeAnimator> animator = place->AddComponent<BlendShapeAnimator>();
    animator->shapeSetMeshDatas = {shapes};
    for (const Json& set : ReadJsonResource(numbers.at("clips")))
        animator->shapeSetAnimationDatas.push_back(assets->Keep(BlendShapeAssets::ReadAnimationData(set)));
    animator->shapeSetTextureDatas = {
        assets->Keep(BlendShapeAssets::ReadTextureData(ReadJsonResource(numbers.at("textures"))))};
    animator->skinnedMeshRenderer = head;
    animator->isPlayRandomClip = true;
    animator->idleClipRate = numbers.value("idleClipRate", 0.8f);
    // Stays after the settings above, because this call initialises the animator.
    AddFineHair(animator, numbers.at("fineHair"));

    // The second head stands beside hers, turned a little towards the camera.
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    if (const Handle<Node> old = holder->Find(kSecondHeadNode))
        engine::DestroyImmediate(old);
    const Json second = ReadJsonResource(numbers.at("secondHead"));
    const std::string object = second.at("object");
    const Handle<Node> secondHead = Node::Create(kSecondHeadNode, holder);
    const Handle<SceneAssets> kept = secondHead->AddComponent<SceneAssets>();
    // Named after the object in the resource, since the animation curves made by ShapeStates look
    // for their target under that name.
    const Handle<Node> face = Node::Create(object, secondHead);
    // The centre of the head in the world, from which the second head is offset. Her pose at the
    // moment of assembling decides where it stands.
    const Vec3 headCentre = head->bounds().center;
    secondHead->setPosition(headCentre + ToVec3(numbers.at("secondHeadOffset")));
    secondHead->setEulerAngles(ToVec3(numbers.at("secondHeadTurn")));
    secondHead->setLocalScale(Vec3(numbers.value("secondHeadScale", 1.0f)));
    const Handle<engine::SkinnedMeshRenderer> shown = face->AddComponent<engine::SkinnedMeshRenderer>();
    const Handle<engine::Mesh> mesh = kept->Keep(SecondHeadMesh(*head->sharedMesh(), *shapes));
    // Puts the middle of the mesh on the parent's origin, so that the turn and the scale set on
    // the parent act about the head's centre. With bounds centred on (0, 1.5, 0), the face node
    // sits at (0, -1.5, 0).
    face->setLocalPosition(-mesh->bounds().center);
    shown->setSharedMesh(mesh);
    // Each material is copied, so a change made on the second head does not show on hers. An empty
    // entry stays in the list as an empty handle, because materials are matched to sub-meshes by
    // position.
    std::vector<Handle<engine::Material>> materials;
    for (const Handle<engine::Material>& material : head->sharedMaterials())
        materials.push_back(material ? kept->Keep(Owned<engine::Material>(engine::Create<engine::Material>(material)))
                                     : Handle<engine::Material>());
    shown->setSharedMaterials(materials);
    shown->setRootBone(face);
    // Her eyes and hair as they stand on her head now, carried by the head's main bone into its bind space.
    const Mat4 toHead = glm::inverse(MainBonePose(*head));
    // Either of the two may be missing or hidden, and is then left out. The copies become children
    // of the face node, whose space is the head's bind space, and so take on its offset, turn and
    // scale.
    for (const Handle<engine::SkinnedMeshRenderer>& worn :
         {holder->Find(kEyeRendererNode) ? holder->Find(kEyeRendererNode)->GetComponent<engine::SkinnedMeshRenderer>()
                                         : nullptr,
          avatar->GetAvatarPartMeshRenderer(AvatarPartType::Hair)})
        if (worn && worn->sharedMesh() && worn->node()->activeInHierarchy())
            AddPosedCopy(*worn, toHead, face, *kept);
    const Handle<engine::ShapeAnimationController> player =
        secondHead->AddComponent<engine::ShapeAnimationController>();
    // The player gets its states before the controller below is given the player.
    player->states = ShapeStates(second.at("states"), object);
    const std::string configName = numbers.at("secondHeadConfig");
    const std::optional<Bytes> config = engine::Resources::LoadBytes(configName);
    if (!config)
        throw std::runtime_error(fmt::format("the resource {} is missing", configName));
    const Handle<engine::TextAsset> text =
        kept->Keep(Owned<engine::TextAsset>(engine::Create<engine::TextAsset>(*config)));
    text->setName(configName);
    const Handle<BlendShapeController> controller = secondHead->AddComponent<BlendShapeController>();
    controller->m_config_content = text;
    controller->m_animator = player;
}

// Reads the animator from the parent of the head's node, where BlendShapesScene puts it, and gives
// null if there is none. The clips are null while none is playing or chosen.
Json BlendShapes(const Handle<AvatarEx>& avatar) {
    const Handle<engine::SkinnedMeshRenderer> head = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Head);
    const Handle<BlendShapeAnimator> animator =
        head && head->node()->parent() ? head->node()->parent()->GetComponent<BlendShapeAnimator>() : nullptr;
    if (!animator)
        return nullptr;
    // Keyed by the name of the shape, so if two shapes shared a name the later weight would
    // replace the earlier one.
    Json weights = Json::object();
    for (const auto& shape : animator->runtimeShapes())
        weights[shape.shape.shapeName] = shape.weight;
    Json result{{"active", animator->isActive()},
                {"clip", animator->currentClip() ? Json(animator->currentClip()->name) : Json(nullptr)},
                {"nextClip", animator->nextClip() ? Json(animator->nextClip()->name) : Json(nullptr)},
                {"blend", animator->clipsBlendAlpha()},
                {"weights", weights},
                {"layers", animator->textureLayers().size()}};
    // The second head is looked for separately, and its entry is absent, not null, when it is not
    // there.
    const Handle<Node> holder = avatar->holderTransform() ? avatar->holderTransform() : avatar->node();
    if (const Handle<Node> second = holder->Find(kSecondHeadNode))
        if (const Handle<BlendShapeController> controller = second->GetComponent<BlendShapeController>())
            result["secondHead"] = {{"ready", controller->ready()},
                                    {"action", int(controller->action())},
                                    {"paused", controller->paused()},
                                    {"parts", controller->parts().size()}};
    return result;
}

/// The main avatar turns and makes faces as the face in front of the camera does, whose landmarks are marked.
void FaceScene(const Handle<AvatarEx>& avatar, const Json&) {
    // Assembling the scene again reuses the component, so there is only one face motion on the
    // node.
    avatar->node()->GetOrAddComponent<TestFaceMotion>();
    avatar->StartFaceExpression();
}

/// The face motion on the avatar's node: whether it captures, the rotation it has and the turn of the node, and the
/// box round its marks on the screen; none without one.
Json FaceMotion(const Handle<AvatarEx>& avatar) {
    const Handle<TestFaceMotion> motion = avatar->node()->GetComponent<TestFaceMotion>();
    if (!motion)
        return nullptr;
    const auto& points = motion->faceAlignments();
    // The box starts inside out, so the first mark sets both corners. With no marks it stays that
    // way, the low corner above the high one, which tells an empty box from a real one.
    Vec2 low(std::numeric_limits<float>::max());
    Vec2 high(std::numeric_limits<float>::lowest());
    // The marks are a flat list of x and y in turn, hence the step of two.
    for (std::size_t i = 0; i < points.size(); i += 2) {
        low = glm::min(low, Vec2(points[i], points[i + 1]));
        high = glm::max(high, Vec2(points[i], points[i + 1]));
    }
    const auto& rotation = motion->faceRotation();
    return {{"capturing", motion->faceMotionHandle() != nullptr},
            {"bound", bool(motion->targetRenderer())},
            {"rotation", Json::array({rotation[0], rotation[1], rotation[2]})},
            {"turn", ToJson(avatar->node()->localEulerAngles())},
            {"marks", Json::array({low.x, low.y, high.x, high.y})}};
}

/// Carries the main camera along with the avatar's node, so that a step of hers keeps her where she stood in the
/// picture; her turns and anything that moves the camera itself are left as they are.
class CameraFollower final : public engine::Component {
public:
    // Takes the present position as the starting point without moving the camera. Without this
    // call the first update would measure the step from the origin and throw the camera off by her
    // whole position.
    void Follow() { m_last = node()->position(); }

private:
    void LateUpdate() override {
        const Vec3 now = node()->position();
        // The last position is replaced in the same expression, even when there is no camera, so a
        // step is never counted twice or saved up. If she goes from x = 1 to x = 1.25, the camera
        // moves by 0.25.
        const Vec3 step = now - std::exchange(m_last, now);
        const Handle<engine::Camera>& camera = PlatformRenderDriver::getInstance()->peekMainCamera();
        if (camera && step != Vec3(0))
            camera->node()->setPosition(camera->node()->position() + step);
    }

    Vec3 m_last{0};
};

/// The main avatar's strand hair with its strands shown, kept out of her head and shoulders and lit through, with the
/// camera going along when she steps.
void StrandHairScene(const Handle<AvatarEx>& avatar, const Json& numbers) {
    AvatarScene::ShowStrands(avatar, numbers.value("transmittance", true));
    // Follow is called again when the component already exists, so movement from before this scene
    // was assembled is not added to the camera.
    avatar->node()->GetOrAddComponent<CameraFollower>()->Follow();
}

/// The floor's shadow from the package's pre-rendered video, in step with the main avatar.
void ShadowScene(const Handle<AvatarEx>&, const Json& numbers) {
    ShadowVideoScene::Show(numbers.value("video", std::string("Video/shadow")));
}

/// The shadow video's time and frame, where the shadow scene plays it.
Json ShadowVideo() {
    // Searches the whole scene, not the avatar, since the video belongs to the floor and its scene
    // function does not use the avatar either.
    const Handle<VNVideoControllerExample> example = Node::FindComponentInScene<VNVideoControllerExample>();
    if (!example || !example->controller())
        return nullptr;
    const std::optional<double> time = example->controller()->shadowTime();
    const Handle<VNVideoPlayer> player = example->controller()->videoPlayer();
    const Handle<engine::VideoPlayer> video = player ? player->videoPlayer() : nullptr;
    // The time is null until the controller has one, and a frame of -1 means that there is no
    // player to ask.
    return {{"time", time ? Json(*time) : Json(nullptr)},
            {"playing", video && video->isPlaying()},
            {"shownFrame", video ? video->shownFrame() : -1}};
}

// Every scene that can be asked for has its entry here, and Exists and Assemble both go by this
// table. It is built on the first call and never destroyed, so it stays usable while the program
// shuts down.
const std::map<std::string, std::function<void(const Handle<AvatarEx>&, const Json&)>, std::less<>>& Table() {
    static const auto& kScenes =
        *new std::map<std::string, std::function<void(const Handle<AvatarEx>&, const Json&)>, std::less<>>{
            {"plain", Plain},
            {"spring-hair", SpringHairScene},
            {"blend-shapes", BlendShapesScene},
            {"strand-hair", StrandHairScene},
            {"face", FaceScene},
            {"viewer", ViewerScene},
            {"shadow", ShadowScene},
        };
    return kScenes;
}

// Lists the bones of all spring managers under the avatar's holder, in the order they are found.
// Empty entries are skipped, so an index in the result is not an index into a manager's own list.
// Positions and tips are written as the bones have them at the moment of the call.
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
        // Empty for a collider that has no shape to give, which is then left out of the list.
        const std::optional<SpringDynamics::SpringColliderShape> shape = SpringDynamics::ShapeInWorld(collider);
        if (!shape)
            continue;
        // A sphere is written with two ends as well, so a reader can treat both kinds alike and
        // need not look at the kind first.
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
    // The vertex buffer appears only once the runtime data has been built, so null here can also
    // mean that the hair is still on its way.
    if (!hair || !hair->runtimeData() || !hair->runtimeData()->buffer(SpringHair::HairVertexPositions))
        return nullptr;
    const SpringHair::RuntimeData& data = *hair->runtimeData();
    Json strands = Json::array();
    for (const SpringHair::StrandInfo& strand : data.strandInfosCache)
        strands.push_back({strand.boneCount, strand.rootBoneIndex});
    Json bones = Json::array();
    // Three packed floats, laid out like one element of the position buffer, as the data read back
    // is cut into pieces of this size.
    struct Point {
        float x, y, z;
    };
    for (const Point& p : data.buffer(SpringHair::HairVertexPositions)->GetData<Point>())
        bones.push_back({p.x, p.y, p.z});
    Json sent = Json::array();
    // Reports the colliders as they were sent to the GPU, so they can be compared with those that
    // Colliders reads from the nodes. The list stays empty without a simulation or before it has a
    // buffer.
    if (const SpringDynamics::SpringHairSimulation* simulation = data.simulation.get())
        if (simulation->collidersBuffer()) {
            const auto colliders = simulation->collidersBuffer()->GetData<SpringDynamics::SpringHairCollider>();
            // Goes by the count that the simulation keeps, not by the size of the buffer, which
            // may have room for more.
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

/// How far the roots of the fine hair on her head stand from the points of the shaped triangles that they grow from,
/// at the most, in metres: the strands and the animator's shapes of the same frame.
Json FineHair(const Handle<AvatarEx>& avatar) {
    const Handle<engine::SkinnedMeshRenderer> head = avatar->GetAvatarPartMeshRenderer(AvatarPartType::Head);
    const Handle<Node> place = head ? head->node()->parent() : nullptr;
    const Handle<Node> node = place ? place->Find(kFineHairNode) : nullptr;
    const Handle<BlendShapeAnimator> animator = place ? place->GetComponent<BlendShapeAnimator>() : nullptr;
    // The shaped positions exist only once the animator has made its buffers, and without them
    // there is nothing to measure against.
    if (!node || !animator || !animator->transformedPositionBuffer())
        return nullptr;
    Json parts = Json::array();
    for (const std::shared_ptr<HairSim::HairSimObjectPart>& part :
         node->GetComponent<HairSim::HairSimObject>()->m_parts) {
        // The object may hold parts of other kinds. These are skipped, as are fine parts whose
        // runtime data is not ready yet.
        const auto fine = std::dynamic_pointer_cast<HairSim::HairSimObjectPartFine>(part);
        if (!fine || !fine->runtimeData()->isUsable())
            continue;
        const HairSim::HairSimRuntimeDataSkinnedStrand& d = *fine->runtimeData();
        struct Point {
            float x, y, z;
        };
        // Each of these reads copies a GPU buffer back to the CPU, so they stand outside the loop
        // over the strands.
        const auto strands = d.g_StrandVertexPositions->GetData<Vec4>();
        const auto triangles = d.g_StrandToTriangleIndices->GetData<std::int32_t>();
        const auto weights = d.g_StrandToTriangleBarycentric->GetData<Vec3>();
        const auto corners = d.g_StrandToTriangleVertexIndices->GetData<std::int32_t>();
        const auto shaped = animator->transformedPositionBuffer()->GetData<Point>();
        const int n = fine->partAsset()->m_numVerticesPerStrand;
        const int guides = fine->partAsset()->m_numGuideStrands;
        float farthest = 0;
        // Only the guide strands are measured. For each one the point it grows from is rebuilt
        // from the corners of its triangle and compared with its first vertex.
        for (int strand = 0; strand < guides; ++strand) {
            Vec3 on(0);
            for (int k = 0; k < 3; ++k) {
                // Strand to triangle, triangle to corner, corner to shaped vertex: a strand on
                // triangle 5 uses entries 15, 16 and 17 of the corner list. The checked access
                // turns a bad index into an exception instead of a false gap.
                const Point p = shaped.at(corners.at(3 * triangles.at(strand) + k));
                on += Vec3(p.x, p.y, p.z) * weights.at(strand)[k];
            }
            // The shaped vertices are in the space of the animator's node and the strand vertices
            // are in the world, so the point is moved over before measuring. With 8 vertices to a
            // strand, the root of strand 2 is entry 16.
            const Vec3 world(place->localToWorldMatrix() * Vec4(on, 1));
            farthest = std::max(farthest, glm::distance(world, Vec3(strands.at(strand * n))));
        }
        parts.push_back({{"strands", guides}, {"rootGap", farthest}, {"blendShapes", d.m_use_blend_shapes}});
    }
    return parts;
}

/// A part's guide strands as the GPU has them, and their rest lengths, strand by strand, root first; then its
/// follow strands.
struct StrandLayout {
    // Both pointers are borrowed from the part and its asset, so a layout must not outlive them.
    // Null positions mean that the part has nothing on the GPU to read, and AddStrands then writes
    // empty lists.
    const engine::ComputeBuffer* positions = nullptr;
    const std::vector<float>* restLengths = nullptr;
    int guides = 0;
    int verticesPerStrand = 0;
    int strands = 0;
};

// Writes three lists of strands: the guides, their rest lengths and the followers. The keys are
// there even when the lists are empty, so a reader need not test for them.
void AddStrands(Json& entry, const StrandLayout& layout) {
    entry["verticesPerStrand"] = layout.verticesPerStrand;
    Json strands = Json::array(), lengths = Json::array(), followers = Json::array();
    // Nothing is read unless both the positions and the rest lengths cover every guide. Asking for
    // more than zero vertices also keeps the division below away from zero.
    const int vertices = layout.guides * layout.verticesPerStrand;
    if (layout.positions && vertices > 0 && layout.positions->count() >= vertices &&
        std::ssize(*layout.restLengths) >= vertices) {
        const std::vector<Vec4> points = layout.positions->GetData<Vec4>();
        // The buffer may hold fewer strands than the asset counts. With 2 guides of 4 vertices, 6
        // strands in all and 20 points, this gives 5: strands 0 and 1 are guides, and 2 to 4 are
        // followers.
        const int all = std::min<int>(layout.strands, static_cast<int>(points.size()) / layout.verticesPerStrand);
        // The larger of the two, so the guides, which were checked above, are written even if the
        // total is given as less than their number.
        for (int s = 0; s < std::max(layout.guides, all); ++s) {
            Json strand = Json::array(), strandLengths = Json::array();
            for (int v = s * layout.verticesPerStrand; v < (s + 1) * layout.verticesPerStrand; ++v) {
                strand.push_back(ToJson(Vec3(points[v])));
                // Rest lengths are taken for the guides alone, as the list is only known to reach
                // that far.
                if (s < layout.guides)
                    strandLengths.push_back((*layout.restLengths)[v]);
            }
            if (s >= layout.guides) {
                followers.push_back(std::move(strand));
                continue;
            }
            strands.push_back(std::move(strand));
            lengths.push_back(std::move(strandLengths));
        }
    }
    entry["strands"] = std::move(strands);
    entry["restLengths"] = std::move(lengths);
    entry["followers"] = std::move(followers);
}

// Starts from the counts and rest lengths of the part's own asset and adds the position buffer of
// whichever kind of part it is. A kind that is not listed, or one without runtime data, keeps null
// positions.
StrandLayout LayoutOf(const HairSim::HairSimObjectPart& part) {
    const HairSim::HairSimPartAsset& asset = *part.partAsset();
    StrandLayout layout{nullptr, &asset.m_restLengths, asset.m_numGuideStrands, asset.m_numVerticesPerStrand,
                        asset.m_numTotalStrands};
    if (const auto* strands = dynamic_cast<const HairSim::HairSimObjectPartStrand*>(&part);
        strands && strands->runtimeData())
        layout.positions = strands->runtimeData()->g_HairVertexPositions.get();
    else if (const auto* still = dynamic_cast<const HairSim::HairSimObjectPartStrandStatic*>(&part);
             still && still->runtimeData())
        layout.positions = still->runtimeData()->g_HairVertexPositions.get();
    else if (const auto* fine = dynamic_cast<const HairSim::HairSimObjectPartFine*>(&part); fine && fine->runtimeData())
        layout.positions = fine->runtimeData()->g_StrandVertexPositions.get();
    else if (const auto* mesh = dynamic_cast<const HairSim::HairSimObjectPartStrandMesh*>(&part);
             mesh && mesh->runtimeData() && asset.m_mesh_skinning_data &&
             asset.m_mesh_skinning_data->m_strandSkeletonData) {
        // The buffer of a strand mesh holds the strands of its skeleton, so the counts and lengths
        // have to come from the skeleton too. Those of the part's own asset would cut the buffer
        // up wrongly.
        const HairSim::HairSimAssetStrandData& skeleton = *asset.m_mesh_skinning_data->m_strandSkeletonData;
        layout = {mesh->runtimeData()->g_HairVertexPositions.get(), &skeleton.m_restLengths, skeleton.m_numGuideStrands,
                  skeleton.m_numVerticesPerStrand, skeleton.m_numTotalStrands};
    }
    return layout;
}

/// The vertices of a strand mesh as drawn this frame, read back from the vertex texture that its skinning wrote.
Json MeshVertices(const HairSim::HairSimObjectPart& part) {
    // Two kinds of part can carry a strand mesh, each giving its runtime data through a method of
    // its own. For any other kind this stays null and the result is an empty list.
    std::shared_ptr<HairSim::HairSimRuntimeDataStrandMesh> runtime;
    if (const auto* mesh = dynamic_cast<const HairSim::HairSimObjectPartStrandMesh*>(&part))
        runtime = mesh->runtimeData();
    else if (const auto* swm = dynamic_cast<const HairSim::HairSimObjectPartHairSWM*>(&part))
        runtime = swm->meshRuntimeData();
    Json vertices = Json::array();
    if (!runtime || !runtime->isUsable() || !runtime->g_MeshVertexPositions || !runtime->g_MeshInitialVertexPositions)
        return vertices;
    // Reads the whole texture back from the GPU, which makes this one of the slower readings.
    const std::vector<engine::Color> texels = runtime->g_MeshVertexPositions->GetPixels();
    // Every vertex takes four texels, and the texture may be larger than the mesh needs or
    // smaller, so the lower count decides.
    const int count = std::min(runtime->g_MeshInitialVertexPositions->count(), static_cast<int>(texels.size() / 4));
    // One coordinate sits in the red channel of each of the first three texels: vertex 2 is read
    // from texels 8, 9 and 10, and texel 11 is left out.
    for (int v = 0; v < count; ++v)
        vertices.push_back(ToJson(Vec3(texels[4 * v].r, texels[4 * v + 1].r, texels[4 * v + 2].r)));
    return vertices;
}

/// Her hair objects, the fine hair on the node of her head's animator too.
std::vector<Handle<HairSim::HairSimObject>> HairObjects(const Handle<AvatarEx>& avatar) {
    // Searches from the avatar's node downwards, which takes in both the worn hair and the fine
    // hair that AddFineHair hangs under the head.
    return avatar->node()->GetComponentsInChildren<HairSim::HairSimObject>(true);
}

Json StrandParts(const Handle<AvatarEx>& avatar) {
    Json parts = Json::array();
    for (const Handle<HairSim::HairSimObject>& object : HairObjects(avatar))
        for (const std::shared_ptr<HairSim::HairSimObjectPart>& part : object->m_parts) {
            // A skipped part leaves no entry, so a position in the result need not be the part's
            // index in its object, and the parts of several objects follow each other in one list.
            if (!part || !part->partAsset())
                continue;
            const HairSim::HairSimAssetRenderConfig& render = part->partAsset()->m_renderConfig;
            // The end of the fade is the near distance plus the width of the fade: 2 and 0.5 give
            // 2.5.
            Json entry{{"kind", int(part->partAsset()->m_type)},
                       {"enabled", part->isPartEnabled()},
                       {"fade", part->fadeAlpha()},
                       {"fadeEnd", render.nearFadeDist + render.fadeWidth}};
            AddStrands(entry, LayoutOf(*part));
            entry["meshVertices"] = MeshVertices(*part);
            parts.push_back(std::move(entry));
        }
    return parts;
}

/// Her head and body skin as drawn this frame, in the world: each vertex moved by the renderer's blend shapes and
/// skinned to its bones, and the triangles of every sub-mesh, numbered across both meshes.
Json Skin(const Handle<AvatarEx>& avatar) {
    Json vertices = Json::array(), triangles = Json::array();
    for (const AvatarPartType type : {AvatarPartType::Head, AvatarPartType::BodySkin}) {
        const Handle<engine::SkinnedMeshRenderer> renderer = avatar->GetAvatarPartMeshRenderer(type);
        if (!renderer || !renderer->sharedMesh())
            continue;
        const engine::Mesh& mesh = *renderer->sharedMesh();
        // A copy to add the blend shapes to, since the mesh itself may be shared.
        std::vector<Vec3> shaped = mesh.vertices();
        for (int shape = 0; shape < std::ssize(mesh.blendShapes()); ++shape) {
            // The renderer counts weights in hundredths, so a weight of 50 adds half of the
            // offset.
            const float weight = renderer->GetBlendShapeWeight(shape) / 100;
            const std::vector<Vec3>& delta = mesh.blendShapes()[shape].deltaVertices;
            // Shapes without effect are skipped to save time, and so are those whose offsets do
            // not match the vertices one to one.
            if (weight != 0 && delta.size() == shaped.size())
                for (std::size_t v = 0; v < shaped.size(); ++v)
                    shaped[v] += delta[v] * weight;
        }
        // The matrices are worked out once for each bone and not for each vertex, as the skin has
        // far more vertices than bones.
        std::vector<Mat4> palette(mesh.bindPoses().size());
        for (std::size_t i = 0; i < palette.size(); ++i) {
            // A missing bone is replaced by the renderer's node, so its vertices stay with the
            // mesh.
            const Handle<Node>& bone =
                i < renderer->bones().size() && renderer->bones()[i] ? renderer->bones()[i] : renderer->node();
            palette[i] = bone->localToWorldMatrix() * mesh.bindPoses()[i];
        }
        // Skinning needs bind poses and a weight entry for every vertex. Otherwise the whole mesh
        // is placed by its node.
        const bool weighted = !palette.empty() && mesh.boneWeights().size() == shaped.size();
        // Taken before this mesh adds its vertices, as the offset for its triangles. If the head
        // has 1000 vertices, index 5 of the body becomes 1005. A head that was skipped adds
        // nothing, and the body then starts at 0.
        const int first = static_cast<int>(vertices.size());
        for (std::size_t v = 0; v < shaped.size(); ++v) {
            Mat4 skinning = weighted ? Mat4(0) : renderer->node()->localToWorldMatrix();
            if (weighted) {
                const engine::BoneWeight& w = mesh.boneWeights()[v];
                for (int k = 0; k < 4; ++k)
                    if (w.weight[k] != 0)
                        skinning +=
                            palette.at(std::clamp<std::size_t>(w.boneIndex[k], 0, palette.size() - 1)) * w.weight[k];
            }
            vertices.push_back(ToJson(Vec3(skinning * Vec4(shaped[v], 1))));
        }
        for (int sub = 0; sub < mesh.subMeshCount(); ++sub)
            for (const std::int32_t index : mesh.GetTriangles(sub))
                triangles.push_back(first + index);
    }
    return {{"vertices", std::move(vertices)}, {"triangles", std::move(triangles)}};
}

/// The wind vectors of the last step of the object's first part that the wind moves: strands, fur, the strands of a
/// part with a mesh, or a strand skeleton; none without such a part.
const Vec4* FirstSimulatedWind(const HairSim::HairSimObject& object) {
    // The first match ends the search, so an object with several moved parts is represented by one
    // of them. The pointer leads into that part's simulation and should be read at once, not kept.
    for (const std::shared_ptr<HairSim::HairSimObjectPart>& part : object.m_parts) {
        if (const auto* strands = dynamic_cast<const HairSim::HairSimObjectPartStrand*>(part.get());
            strands && strands->simulation())
            return strands->simulation()->windForces();
        if (const auto* mesh = dynamic_cast<const HairSim::HairSimObjectPartStrandMesh*>(part.get());
            mesh && mesh->simulation())
            return mesh->simulation()->windForces();
    }
    return nullptr;
}

// Gives one entry for each hair object, in the order of HairObjects. State and strength are null
// for an object without a wind.
Json Wind(const Handle<AvatarEx>& avatar) {
    Json winds = Json::array();
    for (const Handle<HairSim::HairSimObject>& object : HairObjects(avatar)) {
        const std::shared_ptr<HairSim::HairSimRandomWind>& wind = object->randomWind();
        Json entry{{"state", wind ? Json(int(wind->state())) : Json(nullptr)},
                   {"strength", wind ? Json(wind->curWindStrength()) : Json(nullptr)},
                   {"vectors", Json::array()}};
        // The simulation gives a bare pointer to four vectors, with no count to check it by. The
        // list stays empty when no part is simulated.
        if (const Vec4* forces = FirstSimulatedWind(*object))
            for (int k = 0; k < 4; ++k)
                entry["vectors"].push_back({forces[k].x, forces[k].y, forces[k].z, forces[k].w});
        winds.push_back(std::move(entry));
    }
    return winds;
}

} // namespace

// To be asked before Assemble when the name comes from outside, as Assemble itself throws on an
// unknown one.
bool Exists(const std::string& scene) {
    return Table().contains(scene);
}

// Runs the scene's function to its end, and its exceptions, for instance for a missing resource,
// pass through to the caller. The avatar has to exist, because the scenes use it without a check.
void Assemble(const std::string& scene, const Handle<AvatarEx>& avatar, const Json& numbers) {
    Table().at(scene)(avatar, numbers);
}

// Reads the state as it stands at the moment of the call. Without an avatar the result holds the
// frame number alone, so a reader must be ready for the other keys to be absent.
Json Probe(const Handle<AvatarEx>& avatar, bool withSkin) {
    Json probe{{"frame", engine::Time::frameCount()}};
    if (!avatar)
        return probe;
    // Comes before the look-ups below, which take their bone names from this helper's table.
    BoneHashNameHelper::Init();
    const BoneMap bones = EngineHelper::BuildBoneTable(avatar->rootBone(), "Root", true);
    const auto headLine = bones.find(BoneHashNameHelper::boneHashNameTable()[BoneHashNameHelper::HeadLine]);
    Json matrix = nullptr;
    // The matrix stays null when the skeleton has no such bone or its entry is empty.
    if (headLine != bones.end() && headLine->second) {
        matrix = Json::array();
        const Mat4& m = headLine->second->localToWorldMatrix();
        // Written column by column, as glm stores it, so the position of the bone is in entries 12
        // to 14 of the 16.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                matrix.push_back(m[column][row]);
    }
    probe["headLine"] = matrix;
    // The two bones whose distance sizes the shoulder capsule.
    Json shoulders = Json::array();
    // A missing bone is left out, so the list may hold fewer than two points, and a single one
    // does not say which side it is.
    for (const int slot : {BoneHashNameHelper::LeftShoulderAdj, BoneHashNameHelper::RightShoulderAdj}) {
        const auto bone = bones.find(BoneHashNameHelper::boneHashNameTable()[slot]);
        if (bone != bones.end() && bone->second)
            shoulders.push_back(ToJson(bone->second->position()));
    }
    probe["shoulderAdjust"] = shoulders;
    probe["springBones"] = SpringBones(avatar);
    probe["colliders"] = Colliders(avatar);
    probe["springHair"] = GpuHair(avatar);
    probe["blendShapes"] = BlendShapes(avatar);
    probe["fineHair"] = FineHair(avatar);
    probe["strandParts"] = StrandParts(avatar);
    // Left to the caller because it writes out every vertex and triangle of the head and body. The
    // key is absent when it was not asked for.
    if (withSkin)
        probe["skin"] = Skin(avatar);
    probe["wind"] = Wind(avatar);
    probe["faceMotion"] = FaceMotion(avatar);
    probe["viewer"] = ViewerProbe();
    probe["shadowVideo"] = ShadowVideo();
    return probe;
}

} // namespace Scenes
