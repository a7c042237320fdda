/*
 * Loads the built sample content with the module's readers and checks that its pieces agree:
 * meshes with the skeleton, garments with the body, clips with the options that name them, and
 * hair with the head. Small templates turn a path into an entity or a schema message, and the
 * SampleContent fixture puts the sample's resources and archive in place before a test and shuts
 * the archives down after it. Free helpers measure the loaded geometry and textures, and the tests
 * hold those measurements against limits in metres, shares or texels. The target "sample" has to
 * be built first.
 */
#include "avatar/AvatarHelper.h"
#include "avatar/BoneHashNameHelper.h"
#include "avatar/animation/ECAnimationOptionsData.h"
#include "avatar/animation/VNAnimationClip.h"
#include "content/LocalContentTable.h"
#include "document/StandardAvatarData.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ClothesItem.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MaterialDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/base/NameHash.h"
#include "engine/graphics/Image.h"
#include "engine/graphics/TextureFormat.h"
#include "engine/platform/Resources.h"
#include "engine/video/VideoDecoder.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/HairSimPartAsset.h"
#include "hair/SpringCollidersData.h"
#include "io/ASerialization.h"
#include "io/DataChunk.h"
#include "io/Utility.h"
#include "net/schema/AvatarDef.h"
#include "net/schema/ECDef.h"
#include "shaping/AvatarFaceShape.h"
#include "shaping/BodyFormBones.h"
#include "shaping/HeelGrades.h"
#include "shaping/Shapers.h"
#include "states/video/VNVideoController.h"
#include "tests/support/EngineTest.h"
#include "wardrobe/AvatarClothesSuitSlotTraits.h"
#include "wardrobe/SkuAdapter.h"

#include <fstream>
#include <ranges>
#include <set>
#include <thread>

// Reads what the target "sample" built, with the module's own readers.
namespace {

namespace fs = std::filesystem;
namespace qn = com::corvantad::qn;
namespace Archives = AModules::AResourceManager;
namespace FaceShape = AModules::AvatarFaceShape;
using Kind = StandardAvatarDataType;
using engine::NameHash;

// The loader is chosen at compile time: types derived from NativeDataEntity go through
// ASerialization, the others through ReadFromFileBytes. Because of `if constexpr` the branch not
// taken need not compile for T, and the return type follows from the branch that is.
template <class T>
auto Read(const fs::path& path) {
    const auto chunk = MakeRef<AIO::DataChunk>(path.string());
    if constexpr (std::derived_from<T, ADE::NativeDataEntity>)
        return AIO::ASerialization::LoadFromDataChunk<T>(chunk);
    else
        return ABase::Utility::ReadFromFileBytes<T>(chunk);
}

// Goes by resource name, not by path, so it finds the sample's files only after the fixture has
// linked them into the package.
template <class T>
auto ReadResource(const char* name) {
    return Read<T>(Require(engine::Resources::FindFile(name), name));
}

template <class Message>
Message Parse(const fs::path& path) {
    return Message::ParseFrom(MakeRef<AIO::DataChunk>(path.string())->ToBytes());
}

// Changes the texture: after this call its buffer is the decoded one, which callers go on to read
// as texels. Code that needs the compressed data has to take it before.
bool Decodes(const Ref<ADE::TextureDataEntity>& texture) {
    texture->DecompressNative();
    return texture->holdsPixels();
}

/// The share of the texels in use that lie inside more than one triangle.
double OverlapOfLayout(ADE::MeshDataEntity& mesh) {
    // Counts, for each texel of a 256 by 256 grid, how many triangles cover its centre. Triangles
    // thinner than a texel can slip between the centres, so the result is an estimate, which is
    // why the callers compare it with a small limit and not with zero.
    constexpr int kSize = 256;
    std::vector<int> layers(std::size_t{kSize} * kSize);
    const auto uv = mesh.uv();
    const auto groups = mesh.trianglesGroup();
    // The sign of the 2D cross product: true when `to` lies counter-clockwise of `from` in a frame
    // with y up.
    const auto turnsLeft = [](Vec2 from, Vec2 to) { return from.x * to.y > from.y * to.x; };
    for (const auto& indices : groups) {
        for (std::size_t i = 0; i < indices.size(); i += 3) {
            const auto corner = [&](std::size_t k) { return uv[indices[i + k]] * float{kSize}; };
            const Vec2 a = corner(0), b = corner(1), c = corner(2);
            // The bounding box is clamped to the grid, so coordinates outside 0 to 1 cannot index
            // outside `layers`.
            const glm::ivec2 low = glm::max(glm::ivec2(glm::min(a, glm::min(b, c))), 0);
            const glm::ivec2 high = glm::min(glm::ivec2(glm::max(a, glm::max(b, c))), kSize - 1);
            for (int y = low.y; y <= high.y; ++y) {
                for (int x = low.x; x <= high.x; ++x) {
                    const Vec2 p = Vec2(x, y) + 0.5f;
                    // A centre is inside when the three turns from corner to corner agree,
                    // whichever way that is, so mirrored triangles count as well. With corners
                    // (0,0), (4,0), (0,4), the point (0.5,0.5) gives cross products 2, 12 and 2,
                    // which agree; the point (3.5,3.5) gives 14 and then -12, so it is outside.
                    const bool way = turnsLeft(a - p, b - p);
                    layers[y * kSize + x] += turnsLeft(b - p, c - p) == way && turnsLeft(c - p, a - p) == way;
                }
            }
        }
    }
    // over(0) counts the texels in use and over(1) those used more than once. A layout that covers
    // nothing gives 0 / 0, a NaN, and no NaN passes the callers' EXPECT_LT.
    const auto over = [&](int count) { return std::ranges::count_if(layers, [&](int n) { return n > count; }); };
    return static_cast<double>(over(1)) / static_cast<double>(over(0));
}

/// How far each vertex of the head moves under one blend shape at full weight.
std::vector<Vec3> MovesOf(ADE::MeshDataEntity& head, const ADE::BlendShapeMeshDataEntity& shapes,
                          const std::string& name) {
    // The rest positions go in as the unshaped state, and the baker adds the one weighted shape to
    // them. Taking the same rest positions off again afterwards leaves the movement alone.
    ADE::MeshChannels rest;
    rest.vertices.assign(head.vertices().begin(), head.vertices().end());
    const auto unshaped = MakeRef<ADE::MeshDiffDataEntity>();
    unshaped->Assign(0, rest);
    const auto weights = MakeRef<ADE::IDParameterTable>();
    // Weights are stored as bytes under the hash of the shape's name, with 100 for the full
    // weight. The table holds this one entry, so no other shape adds to the result.
    weights->SetByteParam(NameHash(name), 100);
    const auto baker = MakeRef<AModules::BlendShape>();
    const auto shaped = MakeRef<ADE::MeshDiffDataEntity>();
    // Since && stops at the first false, nothing is baked from a baker that failed to initialise.
    // A failure is recorded here but does not leave the function.
    EXPECT_TRUE(baker->InitializeMesh(head, shapes, *weights, false) && baker->BakeAndAccumMesh(*shaped, *unshaped));
    shaped->UpdateFromNative();
    std::vector<Vec3> moves;
    // One entry per vertex in the head's own order, which lets the caller index the result
    // together with the head's vertices and uv, and compare two shapes entry by entry.
    for (std::size_t i = 0; i < rest.vertices.size(); ++i)
        moves.push_back(shaped->vertices()[i] - rest.vertices[i]);
    return moves;
}

/// The point of a triangle nearest to `p`.
Vec3 NearestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    // The normal keeps its length, and dividing by its square makes up for that without a square
    // root. With a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.2,0.2,3) the normal is (0,0,1),
    // and taking off 3 of it puts the point at (0.2,0.2,0).
    const Vec3 ab = b - a, ac = c - a, normal = glm::cross(ab, ac);
    const Vec3 inPlane = p - normal * (glm::dot(p - a, normal) / glm::dot(normal, normal));
    // Tells on which side of an edge the projected point lies. The normal comes from the same
    // winding as the edges, so the test holds for both windings, and a point exactly on an edge
    // counts as inside.
    const auto inside = [&](Vec3 from, Vec3 to) {
        return glm::dot(glm::cross(to - from, inPlane - from), normal) >= 0;
    };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return inPlane;
    // The clamp keeps the answer between the two ends: for the edge from (0,0,0) to (1,0,0) and p
    // = (2,-1,0) the factor 2 becomes 1, which gives the corner (1,0,0).
    const auto onEdge = [&](Vec3 from, Vec3 to) {
        return from +
               (to - from) * glm::clamp(glm::dot(p - from, to - from) / glm::dot(to - from, to - from), 0.0f, 1.0f);
    };
    // Once the projection falls outside, the nearest point lies on the border, so the best of the
    // three edges is the answer.
    const Vec3 candidates[] = {onEdge(a, b), onEdge(b, c), onEdge(c, a)};
    return *std::ranges::min_element(candidates, {}, [&](Vec3 q) { return glm::distance(p, q); });
}

/// How far a point lies outside a surface, or inside it when negative, by the surface's nearest triangle.
float HeightAbove(ADE::MeshDataEntity& surface, Vec3 p) {
    // Goes through the whole surface for each point, which is affordable for the few points of a
    // neckline. SurfaceNearby does the same job with a grid for the many points of the strands.
    const auto positions = surface.vertices();
    float nearest = std::numeric_limits<float>::max();
    float height = 0;
    for (const auto& indices : surface.trianglesGroup()) {
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            const Vec3 a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
            // Skips distant triangles cheaply by their first corner, which relies on triangles
            // that are small beside 5 cm. With nothing that near the height stays 0, and the
            // neckline test turns that down, since its least height is 0.5 mm.
            if (glm::distance(a, p) > 0.05f)
                continue;
            const Vec3 q = NearestOnTriangle(p, a, b, c);
            if (const float distance = glm::distance(p, q); distance < nearest) {
                nearest = distance;
                // Just the sign of the dot product is used, so the face normal can stay
                // unnormalised. Outward means the side from which the corners run
                // counter-clockwise.
                height = glm::dot(p - q, glm::cross(b - a, c - a)) < 0 ? -distance : distance;
            }
        }
    }
    return height;
}

// Puts the sample in place of the test package's resources and registers its archive, so that
// lookups by resource name and by StandardAvatarDataType both reach it. The static helpers read
// through that archive and therefore work only between SetUp and TearDown.
class SampleContent : public test::EngineTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test's body, so an unbuilt sample
        // gives this one message and not a string of load errors. TearDown runs even then.
        ASSERT_TRUE(fs::exists(assets)) << "Build the target \"sample\" first.";
        // The name has to be free before the link can be created. remove_all deletes a symlink
        // itself and does not follow it, so a link found here goes while the files it points to
        // stay.
        fs::remove_all(package.path() / "resources");
        fs::create_directory_symlink(sample / "package/resources", package.path() / "resources");
        const auto archive = MakeRef<AIO::DataChunk>((assets / "ad/sa_agl3.bytes").string());
        Archives::AddResourceArchive("sa", *archive->OpenReadStream(), false);
    }

    // The archives live outside the fixture object, so without this the next test would add "sa"
    // on top of the one registered here.
    void TearDown() override { Archives::Shutdown(true); }

    static auto Skeleton() { return Archives::LoadStandardAvatarSkeletonData(Kind::Skeleton, 100); }
    static auto Mesh(Kind kind) { return Archives::LoadStandardAvatarMeshData(kind, 100); }

    fs::path ServerContent(const std::string& id) const { return sample / "server/content/resfile" / (id + ".bytes"); }

    /// Skinning with the rest pose leaves a well-bound mesh where it is.
    static void ExpectBoundToSkeleton(ADE::MeshDataEntity& mesh) {
        // Bones are named by hash, so a hash that the skeleton lacks would leave part of the mesh
        // with nothing to follow. This is checked before the skinning, which looks the same bones
        // up.
        for (const std::int32_t bone : mesh.boneNames())
            EXPECT_TRUE(Skeleton()->bonesMap()->contains(bone)) << mesh.guid();
        const auto bound = mesh.vertices();
        // A copy, because the bake changes the positions in place and the originals are needed for
        // the comparison. In the rest pose each bone's matrix cancels its inverse bind matrix, so
        // a vertex that moves points to a wrong bind matrix or to weights that do not add up to 1.
        std::vector<Vec3> skinned(bound.begin(), bound.end());
        Skeleton()->BakeSkinVertPositions(skinned, mesh);
        // ASSERT leaves this helper at the first stray vertex, which keeps a badly bound mesh from
        // printing thousands of lines. The calling test goes on.
        for (std::size_t i = 0; i < skinned.size(); ++i)
            ASSERT_LT(glm::distance(skinned[i], bound[i]), 1e-4f) << mesh.guid() << " vertex " << i;
    }

    /// The winding agrees with the normals: nothing is inside out. A fold of the cloth may turn a sliver over.
    static void ExpectFacingOutward(ADE::MeshDataEntity& mesh) {
        const auto positions = mesh.vertices();
        const auto normals = mesh.normals();
        std::size_t triangles = 0, reversed = 0;
        for (const auto& indices : mesh.trianglesGroup()) {
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                const auto [a, b, c] = std::array{indices[i], indices[i + 1], indices[i + 2]};
                // The cross product points to the side from which the corners run
                // counter-clockwise. It is compared with the sum of the three vertex normals,
                // whose length does not matter, as only the sign is read.
                const Vec3 wound = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
                ++triangles;
                reversed += glm::dot(wound, normals[a] + normals[b] + normals[c]) < 0;
            }
        }
        // Allows about one triangle in two hundred, in whole numbers: with 199 triangles the limit
        // is 0 + 1, so none may be reversed, and with 1000 it is 5 + 1, so five may.
        EXPECT_LT(reversed, triangles / 200 + 1) << mesh.guid();
    }

    // Found from the executable and not from the working directory. `assets` is built from
    // `sample`, and members are initialised in the order of their declaration, so this one has to
    // stay first.
    const fs::path sample = fs::canonical("/proc/self/exe").parent_path() / "../../sample";
    const fs::path assets = sample / "package/streaming/corvanta/kolmar";
};

// The builder wrote each bone's name hash on the machine that built the sample; this machine must compute the same.
TEST_F(SampleContent, BoneNameHashesAreThoseTheBuilderWrote) {
    const auto bones = Skeleton()->bonesMap();
    // An empty map would let the loop below pass without checking anything.
    ASSERT_FALSE(bones->empty());
    for (const auto& [hash, bone] : *bones) {
        // The hash is stored twice, as the map's key and in the bone, and both must match what
        // NameHash computes here, since the tests and the readers find bones by hashing names.
        EXPECT_EQ(NameHash(bone.boneName), hash) << bone.boneName;
        EXPECT_EQ(bone.boneNameHash, hash) << bone.boneName;
    }
}

TEST_F(SampleContent, SkeletonHasEveryKnownBoneWhereTheBodyFormPutsIt) {
    const auto bones = Skeleton()->bonesMap();
    // One comparison covers both directions: the known names must be in the skeleton, except
    // "Hair", which must not be.
    for (const std::string name : BoneHashNameHelper::kBoneNames)
        EXPECT_EQ(bones->contains(NameHash(name)), name != "Hair") << name;
    for (const auto& base : BodyFormBones::baseBones()) {
        // at() throws for a bone that the map lacks, so a missing base bone ends the test here.
        const auto& bone = bones->at(NameHash(base.name));
        EXPECT_LT(glm::distance(bone.position, base.position), 1e-5f) << base.name;
        if (base.name == "Root")
            continue;
        std::string path = bone.boneName;
        // Climbs from the bone to Root and puts each parent's name in front; Root itself is left
        // out. For a chain Root, A, B, C the path of C grows from "C" to "B/C" to "A/B/C". A bone
        // that is a child of Root keeps its bare name.
        for (auto parent = bone.parentBoneNameHash; parent != NameHash("Root");
             parent = bones->at(parent).parentBoneNameHash)
            path.insert(0, bones->at(parent).boneName + "/");
        EXPECT_EQ(path, BodyFormBones::PathOf(base.name));
    }
}

TEST_F(SampleContent, BonesHaveTheAxesThatTheBodyFormMovesThemAlong) {
    const auto bones = Skeleton()->bonesMap();
    // Multiplies the local rotations up the chain, each parent on the left, which gives the bone's
    // orientation in the model's space. Root's own rotation is not included. A parent that is not
    // in the map makes at() throw instead of looping on.
    const auto world = [&](const std::string& name) {
        Quat turn(1, 0, 0, 0);
        for (auto hash = NameHash(name); hash != NameHash("Root"); hash = bones->at(hash).parentBoneNameHash)
            turn = bones->at(hash).rotation * turn;
        return turn;
    };
    const Vec3 up(0, 1, 0), down(0, -1, 0), forward(0, 0, 1), x(1, 0, 0), y(0, 1, 0);
    // Compares directions by the cosine of the angle between them, so both vectors need unit
    // length. A tolerance of 1 degree asks for a dot product above 0.99985, and one of 12 degrees
    // for 0.978.
    const auto expectAxis = [&](const std::string& name, Vec3 local, Vec3 expected, float tolerance) {
        EXPECT_GT(glm::dot(world(name) * local, expected), std::cos(glm::radians(tolerance))) << name;
    };
    // Along the trunk the bone's local -x runs up the chain and its -y faces forward. Code that
    // lengthens or widens the body along a local axis depends on this.
    for (const char* name : {"Hips", "Spine", "Spine1", "Spine2", "Spine3", "HipsLine", "Chest", "HeadLine"}) {
        expectAxis(name, -x, up, 1);
        expectAxis(name, -y, forward, 1);
    }
    // The neck leans forward a little, and the shin is not quite plumb.
    expectAxis("Neck", -x, up, 12);
    for (const std::string side : {"Left", "Right"}) {
        for (const char* bone : {"UpLeg", "Leg"})
            expectAxis(side + bone, -x, down, 6);
        // The arms are mirrored: the left one points along its -x, the right one along its +x. The
        // direction has to be normalised, as its raw length is 0.99865 and the cosine of 3 degrees
        // is 0.99863, which would leave next to no tolerance.
        expectAxis(side + "Arm", side == "Left" ? -x : x,
                   glm::normalize(Vec3(side == "Left" ? -0.57f : 0.57f, -0.82f, 0)), 3);
    }
    // These bones keep the axes of the model: the rotations up their chain cancel out, so a shift
    // along a local axis is the same shift in the model's space.
    for (const char* name : {"globalscale", "Pelvis_up", "Shoulder", "WaistLine", "LeftFoot_sole", "RightFootLine",
                             "LefteyeT", "RighteyeT", "Toothup", "Toothdown"})
        EXPECT_LT(glm::angle(world(name)), 1e-3f) << name;
}

TEST_F(SampleContent, StandardMeshesAreBoundAndFaceOutwardAndTheNeckSeamIsClosed) {
    for (const Kind kind : {Kind::BodySkinMesh, Kind::HeadMesh, Kind::HeadGenFaceStandardSkeletonMeshData,
                            Kind::EyeMesh, Kind::EyeShadowMesh, Kind::NailMesh, Kind::EyelashDefaultMesh}) {
        ExpectBoundToSkeleton(*Mesh(kind));
        ExpectFacingOutward(*Mesh(kind));
    }
    EXPECT_TRUE(
        Archives::LoadStandardAvatarMeshVertMatchData(Kind::HeadVertMatchData, Mesh(Kind::HeadMesh)->meshCode(),
                                                      Mesh(Kind::HeadGenFaceStandardSkeletonMeshData)->meshCode()));

    // Head and body are separate meshes that meet at the neck. The seam line stands for the points
    // where they join, so each of its points needs a body vertex in the same place.
    const auto seam = Mesh(Kind::NeckSeamLine);
    const auto body = Mesh(Kind::BodySkinMesh)->vertices();
    // Guards the loop: an empty or very short line would pass with little or nothing checked.
    ASSERT_GT(seam->vertices().size(), 20U);
    for (std::size_t i = 0; i < seam->vertices().size(); ++i) {
        const Vec3 point = seam->vertices()[i];
        // A match within 0.01 mm counts as the same point.
        const auto twin = std::ranges::find_if(body, [&](Vec3 other) { return glm::distance(point, other) < 1e-5f; });
        ASSERT_NE(twin, body.end());
        // The iterator's offset is the vertex number, which also finds the normal. A dot product
        // of 0.9999 allows about 0.8 degrees; a larger difference would light the two sides
        // differently and draw a line round the neck.
        EXPECT_GT(glm::dot(Mesh(Kind::BodySkinMesh)->normals()[twin - body.begin()], seam->normals()[i]), 0.9999f);
    }
}

/// The strongest share that each bone has of any vertex of `mesh`.
std::map<std::int32_t, float> StrongestShares(ADE::MeshDataEntity& mesh) {
    // The result is keyed by the bone's name hash and not by the mesh's own bone index, so the
    // shares of different meshes can be compared and merged. A slot with weight 0 still enters its
    // bone, with a share of 0.
    std::map<std::int32_t, float> strongest;
    for (const auto& weights : mesh.boneWeights()) {
        for (int slot = 0; slot < 4; ++slot) {
            float& share = strongest[mesh.boneNames()[weights.GetBoneIndex(slot)]];
            share = std::max(share, weights.GetWeight(slot));
        }
    }
    return strongest;
}

TEST_F(SampleContent, EveryMeasuringBoneMovesSkin) {
    // Body and head are taken together, keeping the larger share, since a bone near the neck may
    // have its main hold on either mesh.
    std::map<std::int32_t, float> strongest = StrongestShares(*Mesh(Kind::BodySkinMesh));
    for (const auto& [bone, share] : StrongestShares(*Mesh(Kind::HeadMesh)))
        strongest[bone] = std::max(strongest[bone], share);
    std::vector<std::string> names{"NeckLine", "Chest", "WaistLine", "HipsLine", "Head_crash1"};
    for (const std::string side : {"Left", "Right"})
        for (const char* bone : {"Breast", "Arm_up", "Arm_up1", "Arm_low", "Leg_up", "Leg_down", "Foot_arch"})
            names.push_back(side + bone);
    // operator[] adds a missing bone with a share of 0, so a bone that no vertex uses fails the
    // limit like one that is too weak.
    for (const std::string& name : names)
        EXPECT_GT(strongest[NameHash(name)], 0.3f) << name;
}

TEST_F(SampleContent, GarmentsFollowTheMeasuringBonesTheyCover) {
    // Cloth that a measurement does not move would stay put while the body under it grows through it. Cloth takes
    // blends of the shares of the skin beneath it, so its strongest shares are weaker than the skin's own.
    const std::vector<std::string> top{"NeckLine", "Chest", "WaistLine", "Breast", "Arm_up", "Arm_up1"};
    // The shorter garments and the shoes are held to fewer bones, so the limit below is asked only
    // where this table says the cloth lies over the bone. A garment that is added to the sample
    // needs its own row.
    const std::vector<std::string> hips{"HipsLine", "Leg_up"};
    const std::map<std::string, std::vector<std::string>> covered{
        {"tee-breton", top},
        {"tee-sage", top},
        {"blouse-ivory", top},
        {"jeans", {"WaistLine", "HipsLine", "Leg_up", "Leg_down"}},
        {"shorts", hips},
        {"skirt", hips},
        {"skirt-swing", {"WaistLine", "HipsLine"}},
        {"trainers", {"Foot_arch"}},
        {"brogues", {"Foot_arch"}},
    };
    for (const auto& [sku, bones] : covered) {
        SCOPED_TRACE(sku);
        // From the SKU message to the mesh: the first component holds the content id, and
        // ServerContent turns that into a file.
        const qn::SKUComponent component = Parse<qn::SKU>(sample / "server/skus" / (sku + ".pb")).GetComponents(0);
        std::map<std::int32_t, float> strongest =
            StrongestShares(*Read<ADE::MeshDataEntity>(ServerContent(component.MeshId())));
        for (const std::string& bone : bones) {
            // Names with "Line" in them and "Chest" belong to bones on the middle of the body and
            // are looked up as they are. The others come in pairs: "Breast" becomes "LeftBreast"
            // and "RightBreast", and both must carry cloth.
            const bool sided = bone.find("Line") == std::string::npos && bone != "Chest";
            for (const std::string& side :
                 sided ? std::vector<std::string>{"Left", "Right"} : std::vector<std::string>{""})
                EXPECT_GT(strongest[NameHash(side + bone)], 0.15f) << side + bone;
        }
    }
}

TEST_F(SampleContent, LayoutsThatTakeMasksDoNotOverlapThemselves) {
    // A stray sliver may; a mirrored or stacked island would cover far more.
    constexpr double kMostOverlap = 0.002;
    // Were the whole grid of 65536 texels in use, 0.002 would allow 131 of them to be shared.
    EXPECT_LT(OverlapOfLayout(*Mesh(Kind::BodySkinMesh)), kMostOverlap);
    EXPECT_LT(OverlapOfLayout(*Mesh(Kind::HeadMesh)), kMostOverlap);
    for (const auto& file : fs::directory_iterator(sample / "server/skus")) {
        const qn::SKUComponent component = Parse<qn::SKU>(file).GetComponents(0);
        // A garment without a body mask is free to reuse parts of its layout, so it is not
        // measured.
        if (component.HasBodyMaskTextureId()) {
            EXPECT_LT(OverlapOfLayout(*Read<ADE::MeshDataEntity>(ServerContent(component.MeshId()))), kMostOverlap)
                << file.path();
        }
    }
}

TEST_F(SampleContent, FaceVocabularyResolves) {
    const auto vertices = ReadResource<ADE::NamedMeshVertTableData>("Face/MedicalBeautyNamedVertTable");
    // The head part fits the lashes to the eyes by these.
    std::vector<std::string_view> names{"LeftEyeLowerMid",     "LeftEyeUpperMid",     "RightEyeLowerMid",
                                        "RightEyeUpperMid",    "LeftEyeInnerCorner",  "LeftEyeOutterCorner",
                                        "RightEyeInnerCorner", "RightEyeOutterCorner"};
    // Counts the shapes that the parameter table refers to: an item adds one for each of its two
    // names that is not empty, so 0, 1 or 2. The blend shape file must hold just as many, neither
    // fewer nor some left over.
    int shapes = 0;
    for (const auto& item : FaceShape::shapeParamItems) {
        names.push_back(item.displayName);
        shapes += (item.minBlendShapeName.empty() ? 0 : 1) + (item.maxBlendShapeName.empty() ? 0 : 1);
    }
    for (const auto& point : FaceShape::curveLineWithBlendShapeDefs[0].points)
        names.push_back(point.vertName);
    for (const auto& item : FaceShape::hairlineParamItems)
        names.push_back(item.displayName);
    // An empty name passes, as a table entry may have none. A name that is present has to be in
    // the vertex table.
    for (const std::string_view name : names)
        EXPECT_TRUE(name.empty() || vertices->FindVertInfo(std::string(name))) << name;
    EXPECT_EQ(ReadResource<ADE::BlendShapeMeshDataEntity>("Face/medical_beauty_blendshape")->subtractInfo.shapeCount,
              shapes);

    const auto regions = ReadResource<ADE::ControlVertexShapeDataEntity>("Face/head_control_vertex_shape_data");
    // The index is the region's place in the file, so these two checks also fix the order in which
    // the regions are written.
    EXPECT_EQ(regions->GetRegionIndex("nose_bridge_"), 0U);
    EXPECT_EQ(regions->GetRegionIndex("chin_side_"), 1U);
    const std::string cameras = engine::Resources::LoadText("Config/camera_clips").value_or("");
    // A plain text search: it shows that the clip's name occurs in the configuration, not that the
    // clip itself can be read.
    for (const auto& camera : FaceShape::paramCameraDefs)
        EXPECT_THAT(cameras, testing::HasSubstr(std::string(camera.cameraClipName)));
    for (const int key : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100})
        EXPECT_FALSE(
            Archives::LoadFaceDecalMeshTrianglesData()->Item(AModules::AvatarFaceDecal::DecalRegionType{key}).empty());
    const auto colliders = SpringDynamics::SpringCollidersData::LoadFromResource("Face/hair_colliders");
    // The colliders hang on bones by name hash, so each hash has to be one that the skeleton
    // knows.
    for (const auto& collider : colliders->bones)
        EXPECT_TRUE(Skeleton()->bonesMap()->contains(collider.boneNameHash));
}

TEST_F(SampleContent, EveryFaceShapeMovesItsOwnFeatureAndLittleElse) {
    // Far enough from its feature to be another one: the chin is 12 cm below the brows.
    constexpr float kReach = 0.06f;
    // Below it in the head's layout lie the mouth's lining, teeth and tongue, which follow the lips in bulk.
    constexpr float kLowestOfTheFace = 0.15f;
    AvatarHelper::Initialize();
    const auto head = Mesh(Kind::HeadMesh);
    const auto shapes = ReadResource<ADE::BlendShapeMeshDataEntity>("Face/medical_beauty_blendshape");
    const auto places = ReadResource<ADE::NamedMeshVertTableData>("Face/MedicalBeautyNamedVertTable");
    // The shapes measured so far with their moves, so that each new shape is compared with those
    // before it and each pair is looked at once.
    std::vector<std::pair<std::string_view, std::vector<Vec3>>> seen;
    for (const auto& item : FaceShape::shapeParamItems) {
        for (const std::string_view name : {item.minBlendShapeName, item.maxBlendShapeName}) {
            if (name.empty())
                continue;
            SCOPED_TRACE(name);
            const std::vector<Vec3> moves = MovesOf(*head, *shapes, std::string(name));
            // The shape's greatest move sets the scale for the limits below, so slight and strong
            // shapes are judged by the same proportions.
            const float most = glm::length(*std::ranges::max_element(moves, {}, [](Vec3 v) { return glm::length(v); }));
            EXPECT_GT(most, 0.0008f) << "too slight to see";
            // Both shapes of an item are measured from the same point, the one the vertex table
            // has under the item's display name.
            const Vec3 at = Require(places->FindVertInfo(std::string(item.displayName)), "its feature").pos;
            float farthest = 0;
            std::size_t moved = 0;
            for (std::size_t i = 0; i < moves.size(); ++i) {
                // Leaves out the soft fringe of a shape: with a greatest move of 4 mm, vertices
                // that move less than 1 mm do not count.
                if (glm::length(moves[i]) < most / 4)
                    continue;
                const Vec3 p = head->vertices()[i];
                // The named point may lie on one side while the shape moves both, so the vertex is
                // also measured with its x flipped and the shorter distance counts. For a feature
                // at x = 0.03, a vertex at x = -0.03 with the same y and z is at distance 0.
                farthest = std::max(farthest, std::min(glm::distance(p, at), glm::distance(p * Vec3(-1, 1, 1), at)));
                // Adds one for a vertex of the face proper; those lower in the layout still count
                // for the distance, but not for the number of moved vertices.
                moved += head->uv()[i].y > kLowestOfTheFace;
            }
            EXPECT_LT(farthest, kReach);
            EXPECT_LT(moved, moves.size() / 10);
            // Two shapes differ if at least one vertex ends up more than a quarter of this shape's
            // greatest move apart. The list takes the shape in only after this loop, so it is not
            // compared with itself.
            for (const auto& [other, theirs] : seen) {
                float apart = 0;
                for (std::size_t i = 0; i < moves.size(); ++i)
                    apart = std::max(apart, glm::distance(moves[i], theirs[i]));
                EXPECT_GT(apart, most / 4) << "like " << other;
            }
            seen.emplace_back(name, moves);
        }
    }
}

TEST_F(SampleContent, EveryPackagedShapeLoadsAndNoTwoMasksAreAlike) {
    using Type = AContent::LocalContentTable::ContentDataType;
    // Shared by masks, eyebrow styles and materials' textures, so a picture repeated between kinds
    // is found as well.
    std::set<Bytes> masks;
    // Masks and eyebrow styles alike: each its own, and none reaching the edge of its region, where it would be cut
    // off.
    const auto expectOwnAndWhole = [&](const Ref<ADE::TextureDataEntity>& mask) {
        ASSERT_TRUE(Decodes(mask));
        // The decoded bytes, four to a texel with alpha last. Decodes has to come first, or this
        // would compare and index the compressed data.
        const Bytes texels = mask->textureBuffer()->ToBytes();
        // insert() reports false in `second` when the same bytes are in the set already.
        EXPECT_TRUE(masks.insert(texels).second);
        // Walks the border only: the first and last rows texel by texel, the rows between with a
        // step of width - 1. In a row 8 wide that visits x = 0 and x = 7. The alpha there must be
        // 0, so the mask has ended before its region does.
        const int width = mask->width(), height = mask->height();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; x += y == 0 || y == height - 1 ? 1 : width - 1)
                ASSERT_EQ(texels.at((std::size_t(y) * width + x) * 4 + 3), 0) << x << ", " << y;
    };
    for (const auto& row : AContent::LocalContentTable::contentInfos()) {
        SCOPED_TRACE(row.name);
        const fs::path path = assets / fmt::format("content/resfile/{}_t0_agl3.bytes", row.contentId);
        if (row.dataType == Type::ShapeMesh) {
            ExpectBoundToSkeleton(*Read<ADE::MeshDataEntity>(path));
        } else if (row.dataType == Type::ShapeMaterial) {
            // The material refers to its texture by number: the second value of its one parameter
            // is the index into the texture table.
            const auto material = Read<ADE::MaterialDataEntity>(path);
            ASSERT_EQ(material->textureParams.size(), 1U);
            expectOwnAndWhole((*material->textureTable)[material->textureParams.at(0).second]);
        } else if (row.dataType == Type::ShapeTexture) {
            expectOwnAndWhole(Read<ADE::TextureDataEntity>(path));
        }
    }
}

TEST_F(SampleContent, EveryOptionHasABodyClipAndAnEyeClipOfItsOwnBones) {
    const auto body = ReadResource<ADE::AvatarAnimationSetDataEntity>("SdkApp/Animations/ClipSet/clipSet");
    const auto eyes = ReadResource<ADE::AvatarAnimationSetDataEntity>("SdkApp/Animations/ClipSet/eyesClipSet");
    const auto options = ECAnimationOptionsData::Load("SdkApp/Animations/Options/bzzl");
    // The two sets are read side by side by index below, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(body->clips.size(), eyes->clips.size());
    std::vector<std::string> names;
    for (std::size_t i = 0; i < body->clips.size(); ++i) {
        names.push_back(body->clips[i]->name);
        EXPECT_EQ(eyes->clips[i]->name, names.back());
        // The eye clip is laid over the body clip, so its pose may hold just what it moves. If
        // "Head" were among its bones, it would contend with the body clip for the head.
        const auto eyeBones = eyes->clips[i]->initPose()->bonesMap();
        EXPECT_FALSE(eyeBones->contains(NameHash("Head")));
        for (const auto& node : eyes->clips[i]->nodeCurves)
            EXPECT_TRUE(eyeBones->contains(NameHash(node.name))) << node.name;
        // A curve pointer that is null means the clip does not animate that coordinate. Hips alone
        // may be shifted; the other bones only turn, so bone lengths set by the body form are not
        // overwritten by a clip.
        for (const auto& node : body->clips[i]->nodeCurves)
            EXPECT_TRUE(node.name == "Hips" || !(node.translateX || node.translateY || node.translateZ)) << node.name;
    }
    EXPECT_THAT(names, testing::Contains("biao_zhun_zhan_li"));
    // Options name their clips by text, so each state has to be one of the names collected above.
    // A misspelt state would have no clip to play.
    for (const GroupOptionDesc& group : options->groups)
        EXPECT_THAT(group.states, testing::Each(testing::AnyOfArray(names)));
}

TEST_F(SampleContent, SwingingSkirtHasAClipForEveryBodyClip) {
    // Twelve frames a second over each clip's length, the loop closed from the last frame back to the first.
    const std::map<std::string, std::uint32_t> frames{
        {"biao_zhun_zhan_li", 4 * 12}, {"qing_qu_zhan_li", 8 * 12}, {"tiao_shen_ti", 4 * 12}};
    const auto body = ReadResource<ADE::AvatarAnimationSetDataEntity>("SdkApp/Animations/ClipSet/clipSet");
    // Keeps the table above complete: a clip added to the body set fails here until it has a row
    // and the skirt a clip of that length.
    ASSERT_EQ(body->clips.size(), frames.size());
    const qn::SKUComponent component = Parse<qn::SKU>(sample / "server/skus/skirt-swing.pb").GetComponents(0);
    EXPECT_EQ(component.SkinOverlayMask() & 1, 1u);
    ASSERT_TRUE(component.HasClothAnimationId());
    const auto clips = Read<ADE::AvatarClothAnimationSetDataEntity>(ServerContent(component.ClothAnimationId()));
    ASSERT_EQ(clips->clipCount(), 3);
    for (const auto& [name, count] : frames) {
        // Cloth clips are filed under the hash of the body clip's name, which is the link between
        // the two sets.
        ASSERT_TRUE(clips->clipInfos().contains(NameHash(name))) << name;
        EXPECT_EQ(clips->clipInfos().at(NameHash(name)).frameCount, count) << name;
    }
}

// Nobody stands quite still: two pictures a second apart, taken whenever in the idle, show the hips (and what hangs
// from them) in two places.
TEST_F(SampleContent, NoSecondOfTheIdleHoldsTheHipsStill) {
    const auto body = ReadResource<ADE::AvatarAnimationSetDataEntity>("SdkApp/Animations/ClipSet/clipSet");
    ASSERT_FALSE(body->clips.empty());
    for (const auto& clip : body->clips) {
        SCOPED_TRACE(clip->name);
        const auto hips = std::ranges::find(clip->nodeCurves, "Hips", &VNAnimationClip::NodeCurve::name);
        ASSERT_NE(hips, clip->nodeCurves.end());
        // The curves are reached through pointers that may be null, and the lambda below uses both
        // without a further check.
        ASSERT_TRUE(hips->translateX && hips->translateZ);
        // Takes the time round the loop: with a clip of 4 s, 4.75 s reads the curves at 0.75 s.
        const auto across = [&](float time) {
            const float looped = std::fmod(time, clip->length);
            return Vec2(hips->translateX->Evaluate(looped), hips->translateZ->Evaluate(looped));
        };
        // Across the ground, as the front and the side see it, in every second that starts on a frame, round the loop.
        // The hem follows the hips: 4 mm of theirs move it by a pixel or more in a picture of 720 by 1280.
        float least = std::numeric_limits<float>::max();
        // At 12 frames a second, frame 45 starts at 3.75 s and is compared with 4.75 s, which
        // wraps to 0.75 s. The seconds that cross the end of the loop are therefore covered too.
        for (int frame = 0; frame < clip->frameCount; ++frame) {
            const float start = static_cast<float>(frame) / clip->frameRate;
            least = std::min(least, glm::distance(across(start), across(start + 1)));
        }
        EXPECT_GE(least, 0.004f);
    }
}

// The shadow video is filmed from the clips that its sections are named after: where she shifts her weight, the shade
// of her legs swings with her, by a few centimetres, which is some thirty pixels on a phone's screen.
TEST_F(SampleContent, TheShadowVideosShadeSwingsWhereHerClipShiftsHerWeight) {
    engine::video::VideoDecoder decoder(
        {.resourceName = {}, .path = (sample / "package/resources/Video/shadow.mp4").string()});
    // One deadline for the whole test, the wait for the video's details and the reading of the
    // frames alike, so a decoder that stalls ends in a failure and not in a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::optional<engine::video::VideoInfo> info;
    // The decoder is asked again and again until it has the details or an error, with a short
    // sleep so that the wait does not take up a processor.
    while (!(info = decoder.TakeInfo()) && !decoder.TakeError() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(info);
    // The sections below are turned from seconds into frames with a factor of 12, which is right
    // only at this rate.
    ASSERT_EQ(info->frameRate, 12);
    // The darkness-weighted centre of each frame, in pixels of the shade.
    std::vector<Vec2> centres;
    for (std::int64_t frame = 0; frame < info->frameCount; ++frame) {
        // Frames are asked for one at a time and in order, and the index is checked, because a
        // frame left over from another request would put its centre in the wrong place of the
        // list.
        decoder.Want(frame);
        std::optional<engine::video::DecodedFrame> decoded;
        while (!(decoded = decoder.TakeFrame()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_TRUE(decoded && decoded->index == frame) << frame;
        Vec2 sum(0);
        double total = 0;
        for (int y = 0; y < decoded->height; ++y) {
            for (int x = 0; x < decoded->width; ++x) {
                // Reads the first of the four bytes of a pixel and turns it round, so that black
                // weighs 255 and white nothing. With 50 at x = 2 and 150 at x = 6 the centre is
                // (100 + 900) / 200 = 5.
                const float dark = 255.0f - decoded->pixels[(static_cast<std::size_t>(y) * decoded->width + x) * 4];
                sum += dark * Vec2(x, y);
                total += dark;
            }
        }
        // A frame without any shade would make the division below 0 / 0.
        ASSERT_GT(total, 0) << frame;
        centres.push_back(sum / static_cast<float>(total));
    }
    // In each section of a clip in which she shifts her weight, the shade's centre moves by a quarter of a pixel or
    // more. Every named section ends where the frame after it stands, which the floor holds once its state has played
    // longer than the section: her clip is back where it began by then.
    constexpr float kHeld = 0.1f; // how far apart the two may lie, in pixels: the sway of standing
    const struct {
        const char* name;
        float swing; ///< How far the centre must move within the section.
    } cases[] = {{"biao_zhun_zhan_li", 0.05f}, {"qing_qu_zhan_li", 0.25f}, {"tiao_shen_ti", 0.25f}};
    for (const auto& [name, swing] : cases) {
        const auto& section = VNVideoControllerFakeShadow::sections().at(NameHash(name));
        // From seconds to frames, rounded because the products are seldom whole in floating point:
        // a section that starts at 2 s and lasts 4 s takes frames 24 to 71, and `end` is 72.
        const auto first = static_cast<std::size_t>(std::lround(section.m_start_time * 12));
        const auto end = first + static_cast<std::size_t>(std::lround(section.m_length * 12));
        // `end` is the frame after the section and is read below as well, so it must exist itself.
        ASSERT_LT(end, centres.size()) << name;
        float farthest = 0;
        // Measured from the section's first frame, which is less than the full swing when the
        // shade moves to both sides of it.
        for (std::size_t frame = first; frame < end; ++frame)
            farthest = std::max(farthest, glm::distance(centres[first], centres[frame]));
        EXPECT_GE(farthest, swing) << name;
        EXPECT_LE(glm::distance(centres[end - 1], centres[end]), kHeld) << name;
    }
}

TEST_F(SampleContent, EveryProductLoadsAndShoesStandOnTheFloor) {
    // The heel height is needed by the shoes' check at the end of the loop, so the table is loaded
    // first.
    ASSERT_TRUE(HeelHeightQuery::instance().LoadConfig("Config/heel_height.json"));
    for (const auto& file : fs::directory_iterator(sample / "server/skus")) {
        SCOPED_TRACE(file.path());
        const qn::SKUComponent component = Parse<qn::SKU>(file).GetComponents(0);
        // A product with a base resource is make-up or hair and has no mesh of its own to check,
        // so it ends with `continue`. The others are worn and have a mesh and a material.
        if (component.HasBaseResourceId()) {
            AShop::SkuComponent ornament{component.Category(), component.SubCategory()};
            ornament.baseResourceData = MakeRef<AIO::DataChunk>(ServerContent(component.BaseResourceId()).string());
            EXPECT_GT(ornament.baseResourceData->length(), 0);
            // Holds in both directions: make-up must give a decal container, and anything else
            // must not be taken for one.
            EXPECT_EQ(ornament.ReadDecalContainer(), ornament.isMakeUp());
            if (component.SubCategory() == 0) {
                // Mesh hair has its materials; strand hair has them in its parts.
                const auto hair = Read<ADE::AvatarHairDataEntity>(ServerContent(component.BaseResourceId()));
                EXPECT_TRUE(hair->materialDatas() || hair->hairSimAsset());
            }
            continue;
        }
        const auto mesh = Read<ADE::MeshDataEntity>(ServerContent(component.MeshId()));
        ExpectBoundToSkeleton(*mesh);
        ExpectFacingOutward(*mesh);
        EXPECT_EQ(Read<ADE::MaterialArrayDataEntity>(ServerContent(component.MaterialId()))->Length(), 1);
        if (component.HasBodyMaskTextureId()) {
            EXPECT_TRUE(Decodes(Read<ADE::TextureDataEntity>(ServerContent(component.BodyMaskTextureId()))));
        }
        // The shoe is modelled with its sole below zero by the heel's height. If the query gives
        // 0.03, the lowest vertex must lie between -0.032 and -0.028. Without an entry the height
        // counts as 0 and the sole has to be at zero itself.
        if (static_cast<AvatarModelCategory>(component.Category()) == AvatarModelCategory::Shoe) {
            const float sole = std::ranges::min(mesh->vertices(), {}, [](Vec3 v) { return v.y; }).y;
            EXPECT_NEAR(sole + HeelHeightQuery::instance().Query("H100").value_or(0), 0, 0.002f);
        }
    }
}

/// A hair SKU's cards, with their edges by position (texture seams split points into copies) and their texture.
struct HairCards {
    using Point = std::array<float, 3>;
    /// Where an edge lies in the layout, and the corner of its triangle opposite it.
    struct Side {
        Vec2 from, to, opposite;
    };
    /// One side for an open edge, two for the others; the two differ on a seam of the layout.
    std::map<std::pair<Point, Point>, std::vector<Side>> edges;
    glm::ivec2 size{0};
    Bytes pixels;

    // Gathers everything in one pass: the cards' texture is decoded into `pixels`, and each
    // triangle files its three edges under their end positions. The entities can be released
    // afterwards, since the struct keeps its own copies.
    HairCards(const fs::path& sample, const std::string& sku) {
        const qn::SKUComponent component = Parse<qn::SKU>(sample / "server/skus" / (sku + ".pb")).GetComponents(0);
        const auto hair = Read<ADE::AvatarHairDataEntity>(sample / "server/content/resfile" /
                                                          (component.BaseResourceId() + ".bytes"));
        ADE::MeshDataEntity& cards = *hair->meshHairData()->baseMeshData();
        const ADE::MaterialDataEntity& material = *hair->materialDatas()->Item(0);
        const auto texture = (*material.textureTable)[material.textureParams.at(0).second];
        texture->DecompressNative();
        // At() reads four bytes a texel, so any other format would be misread.
        EXPECT_EQ(texture->format(), static_cast<std::uint32_t>(engine::TextureFormat::RGBA32));
        size = {texture->width(), texture->height()};
        pixels = texture->textureBuffer()->ToBytes();
        const auto positions = cards.vertices();
        const auto uvs = cards.uv();
        for (const auto& indices : cards.trianglesGroup()) {
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                // Corners k and k + 1 make the edge, and k + 2, round the triangle, is the corner
                // opposite: for k = 2 these are corners 2, 0 and 1.
                for (int k = 0; k < 3; ++k) {
                    const std::int32_t a = indices[i + k], b = indices[i + (k + 1) % 3];
                    const Point from{positions[a].x, positions[a].y, positions[a].z};
                    const Point to{positions[b].x, positions[b].y, positions[b].z};
                    // The key has its ends in sorted order, so two triangles that run along an
                    // edge in opposite directions file it under the same entry. Each side keeps
                    // its own direction. Where the layout is joined, therefore, sides[0].from
                    // equals sides[1].to, and the seam tests below rely on that.
                    edges[from < to ? std::pair{from, to} : std::pair{to, from}].push_back(
                        {uvs[a], uvs[b], uvs[indices[i + (k + 2) % 3]]});
                }
            }
        }
    }

    /// Red, green, blue and alpha, from 0 to 1.
    Vec4 At(Vec2 uv) const {
        // Takes the one texel that the point falls in, without filtering. A coordinate of 1 on a
        // width of 256 gives 256 and is clamped to 255, so points on the border stay in the
        // picture.
        const glm::ivec2 texel = glm::clamp(glm::ivec2(uv * Vec2(size)), glm::ivec2(0), size - 1);
        const std::size_t at = (static_cast<std::size_t>(texel.y) * size.x + texel.x) * 4;
        return Vec4(pixels.at(at), pixels.at(at + 1), pixels.at(at + 2), pixels.at(at + 3)) / 255.0f;
    }
};

TEST_F(SampleContent, HairFadesOutAtTheOpenEdgesOfItsCards) {
    // Where the art is painted right up to the edge of a card, that edge shows as a cut line, along the hairline first.
    constexpr int kEdgePoints = 5;
    for (const char* sku : {"hair-long", "hair-bob", "hair-ponytail"}) {
        SCOPED_TRACE(sku);
        const HairCards hair(sample, sku);
        int points = 0;
        int solid = 0;
        for (const auto& [edge, sides] : hair.edges) {
            // An edge with one side belongs to a single triangle, so the card ends there.
            if (sides.size() != 1)
                continue;
            for (int step = 0; step < kEdgePoints; ++step) {
                ++points;
                // The five points lie at 0.1, 0.3, 0.5, 0.7 and 0.9 of the edge, clear of its
                // ends, where neighbouring edges meet. The comparison adds 1 for a point that is
                // more than half opaque.
                solid += hair.At(glm::mix(sides[0].from, sides[0].to, (step + 0.5f) / kEdgePoints)).a > 0.5f;
            }
        }
        ASSERT_GT(points, 100);
        // Up to one point in twenty may be solid: of 2000 points, fewer than 100.
        EXPECT_LT(solid, points / 20) << solid << " of " << points << " points on the open edges are solid";
    }
}

TEST_F(SampleContent, HairIsNoLighterAlongTheSeamsOfItsLayout) {
    // A seam that is lighter than the rest of the hair shows as a line down it.
    constexpr int kEdgePoints = 5;
    for (const char* sku : {"hair-long", "hair-bob", "hair-ponytail"}) {
        SCOPED_TRACE(sku);
        const HairCards hair(sample, sku);
        // The mean of red, green and blue; alpha is left out and serves only to pick the points.
        const auto grey = [&](Vec2 uv) { return glm::dot(Vec3(hair.At(uv)), Vec3(1.0f / 3)); };
        // Each triangle, once for each of its edges.
        float middles = 0;
        int triangles = 0;
        float seams = 0;
        int points = 0;
        for (const auto& [edge, sides] : hair.edges) {
            for (const HairCards::Side& side : sides) {
                // The middle of the triangle in the layout. Clear texels are skipped here and on
                // the seams, so that the two averages compare hair with hair and not with the
                // empty background.
                if (const Vec2 middle = (side.from + side.to + side.opposite) / 3.0f; hair.At(middle).a > 0.5f) {
                    middles += grey(middle);
                    ++triangles;
                }
            }
            // Leaves the edges that two triangles share but that lie in two places of the layout.
            // If the sides run in opposite directions from the same point, the layout is joined
            // there and there is no seam.
            if (sides.size() != 2 || sides[0].from == sides[1].to)
                continue;
            for (const HairCards::Side& side : sides) {
                for (int step = 0; step < kEdgePoints; ++step) {
                    if (const Vec2 uv = glm::mix(side.from, side.to, (step + 0.5f) / kEdgePoints);
                        hair.At(uv).a > 0.5f) {
                        seams += grey(uv);
                        ++points;
                    }
                }
            }
        }
        ASSERT_GT(triangles, 100);
        // A style without solid points on a seam has nothing to compare, and the division would be
        // by zero. Otherwise the seams may be up to a tenth lighter than the middles.
        if (points > 0) {
            EXPECT_LT(seams / points, middles / triangles * 1.1f) << "over " << points << " points on the seams";
        }
    }
}

TEST_F(SampleContent, BornSuitAndAvatarsAreFullyDressed) {
    const std::string bornId = "f7d78b6b6e0f4224b703a030ed840182";
    const auto suit = Read<ADE::AvatarClothesSuitInstanceDataEntity>(
        assets / "content/default_suit_instance_data_entity_t0_agl3.bytes");
    const auto closetItem = Read<AShop::SkuAdapter>(assets / ("content/ecclosetitem/" + bornId + "_t0_agl3.bytes"));
    // Each key packs a category and a subcategory: 1030 is category 1 with 30, and 2100 is
    // category 2 with 100. The same key picks the slot in the suit and the model in the closet
    // item, so the two files are checked against each other.
    for (const int key : {1000, 1030, 1040, 2100, 3000, 3010, 3030}) {
        const auto item = AvatarClothesSuitSlotTraits::GetTraitByConflictType(key)->GetEntityItem(*suit);
        EXPECT_TRUE(item && item->isValid() && item->id == bornId) << key;
        EXPECT_TRUE(Require(closetItem->sku, "SKU").GetModelData(key / 1000, key % 1000)) << key;
    }

    using Field = AvatarServerFieldID;
    for (const char* avatar : {"avatar-1.pb", "avatar-2.pb"}) {
        const auto message = Parse<qn::AvatarData>(sample / "server/avatars" / avatar);
        // The avatar comes as key and value pairs whose values are serialized entities of their
        // own. assign() replaces what was there, so of two pairs with one key the later counts.
        std::map<Field, Bytes> fields;
        for (const auto& pair : message.BPairList())
            fields[Field{pair.Key()}].assign(pair.Value().begin(), pair.Value().end());
        for (const Field slot : {Field::HairId, Field::EyeId, Field::NailId, Field::ShoeId, Field::ClothLayer3Id})
            EXPECT_TRUE(fields.contains(slot + 2)) << avatar;
        EXPECT_TRUE(fields.contains(Field::ClothLayer4AppItemData) || fields.contains(Field::ClothLayer5AppItemData));
        using AIO::ASerialization::LoadFromBytes;
        EXPECT_GT(LoadFromBytes<ADE::AvatarPrimaryDataEntity>(fields.at(Field::PrimaryData))->initHeight(), 150);
        // The stored face is a list of positions for the head mesh, matched by vertex number, so
        // it is of use only with exactly as many vertices.
        EXPECT_EQ(LoadFromBytes<ADE::MeshDiffDataEntity>(fields.at(Field::HeadMeshData))->vertices().size(),
                  Mesh(Kind::HeadMesh)->vertices().size());
        EXPECT_TRUE(Decodes(LoadFromBytes<ADE::TextureDataEntity>(fields.at(Field::HeadTexOriginal))));
        EXPECT_EQ(qn::AvatarBodilyFormParam::ParseFrom(fields.at(Field::BodilyFormParam)).PartsCount(), 16);
    }
}

/// Where a garment meets the neck, within `depth` of its top: the open edges there, or for a folded collar its fold,
/// which is the highest point in each direction round the neck.
std::vector<Vec3> NecklineOf(ADE::MeshDataEntity& garment, bool folded, float depth) {
    const auto positions = garment.vertices();
    const float top = std::ranges::max(positions, {}, [](Vec3 v) { return v.y; }).y;
    std::vector<Vec3> neckline;
    // A folded collar has no open edge at its top, so its highest points are taken instead, one
    // for each direction round the y axis that has a vertex.
    if (folded) {
        constexpr int kDirections = 24;
        std::map<int, Vec3> highest;
        for (const Vec3 p : positions) {
            // The angle from +z runs from -pi to pi, and this maps it to sectors of 15 degrees. A
            // point straight ahead has angle 0 and lands in sector 12; the limit -pi gives 0.
            const int direction =
                static_cast<int>(std::floor((std::atan2(p.x, p.z) / glm::pi<float>() + 1) * kDirections / 2));
            // try_emplace enters the first point of a sector and leaves an existing one alone, in
            // which case the higher of the two is kept.
            if (auto [point, added] = highest.try_emplace(direction, p); !added && p.y > point->second.y)
                point->second = p;
        }
        // In a sector where the collar is open the highest vertex may lie far down the garment;
        // the depth keeps such points out.
        for (const auto& [direction, p] : highest)
            if (p.y > top - depth)
                neckline.push_back(p);
        return neckline;
    }
    // Texture seams split points into copies, so edges go by position.
    using Point = std::array<float, 3>;
    std::map<std::pair<Point, Point>, int> edges;
    for (const auto& indices : garment.trianglesGroup()) {
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            for (int k = 0; k < 3; ++k) {
                const Vec3 a = positions[indices[i + k]], b = positions[indices[i + (k + 1) % 3]];
                const Point from{a.x, a.y, a.z}, to{b.x, b.y, b.z};
                // The sorted key lets both directions of an edge add to the same count, so 1 means
                // open and 2 means shared.
                ++edges[from < to ? std::pair{from, to} : std::pair{to, from}];
            }
        }
    }
    // Both ends of an open edge are added, so a point between two open edges appears twice. That
    // does not matter to limits checked point by point. The depth leaves out the hem and the
    // cuffs, which are open as well.
    for (const auto& [edge, count] : edges)
        for (const Point& end : {edge.first, edge.second})
            if (count == 1 && end[1] > top - depth)
                neckline.emplace_back(end[0], end[1], end[2]);
    return neckline;
}

TEST_F(SampleContent, EveryNecklineHugsTheNeckAllRound) {
    // Standing off further, a collar shows its inside beside the neck; closer, the skin shows through it. A folded
    // collar is measured at its fold, which is as thick as the fold is round.
    struct Case {
        const char* sku;
        bool folded;
        float depth, least, most;
    };
    const auto body = Mesh(Kind::BodySkinMesh);
    // The tee is measured at its open edge within 8 cm of the top and must stand 0.5 to 3 mm off
    // the skin. The blouse is measured at its fold within 2.5 cm and may stand off up to 6 mm.
    for (const Case& garment :
         {Case{"tee-breton", false, 0.08f, 0.0005f, 0.003f}, Case{"blouse-ivory", true, 0.025f, 0.0005f, 0.006f}}) {
        SCOPED_TRACE(garment.sku);
        const qn::SKUComponent component =
            Parse<qn::SKU>(sample / "server/skus" / (std::string(garment.sku) + ".pb")).GetComponents(0);
        const auto mesh = Read<ADE::MeshDataEntity>(ServerContent(component.MeshId()));
        const std::vector<Vec3> neckline = NecklineOf(*mesh, garment.folded, garment.depth);
        // Too few points would mean that the neckline was not found, and the loop below would then
        // prove little.
        ASSERT_GT(neckline.size(), 12U);
        for (const Vec3 p : neckline) {
            const float height = HeightAbove(*body, p);
            EXPECT_GT(height, garment.least) << p.x << ", " << p.y << ", " << p.z;
            EXPECT_LT(height, garment.most) << p.x << ", " << p.y << ", " << p.z;
        }
    }
}

TEST_F(SampleContent, PonytailTextureCarriesOnPastTheSeamsOfItsLayout) {
    // A filtered read at a seam reaches past the edge of each piece; what lies there must be that piece's own hair, or
    // the seam shows as a line. Compared with as long a step within the piece, since the strands change from texel to
    // texel.
    const HairCards hair(sample, "hair-ponytail");
    // One and a half texels in layout units, separately for width and height, as the texture need
    // not be square.
    const Vec2 texel = 1.5f / Vec2(hair.size);
    int points = 0;
    float across = 0;
    float within = 0;
    for (const auto& [edge, sides] : hair.edges) {
        // Two sides whose matching ends lie within four texels of each other are taken as joined,
        // not as a seam. The samples below reach a few texels either way and could land in the
        // neighbouring piece.
        if (sides.size() != 2 || glm::distance(sides[0].from, sides[1].to) < 4 * texel.x)
            continue;
        for (const HairCards::Side& side : sides) {
            const Vec2 middle = (side.from + side.to) / 2.0f;
            // The step goes from the middle of the edge towards the opposite corner, so a positive
            // multiple lies in the piece and a negative one beyond its edge.
            const Vec2 step = glm::normalize(side.opposite - middle) * texel;
            const Vec4 inside = hair.At(middle + step);
            // Both samples within the piece must be solid, or the comparison would measure the
            // hair's own outline.
            if (inside.a < 0.5f || hair.At(middle + 3.0f * step).a < 0.5f)
                continue;
            ++points;
            // The two differences span the same length: from 1.5 texels inside to 1.5 outside is
            // 3, and from 1.5 to 4.5 inside is 3 again. So `within` shows how much the strands
            // vary over that length anyway, and the seams may exceed it by a quarter.
            across += glm::length(hair.At(middle - step) - inside);
            within += glm::length(hair.At(middle + 3.0f * step) - inside);
        }
    }
    ASSERT_GT(points, 50);
    EXPECT_LT(across, 1.25f * within) << "over " << points << " points beside the seams";
}

/// Triangles of a few surfaces, found by cells of a grid, for the height of points above the nearest of them.
class SurfaceNearby {
public:
    // Copies the corners and normals of the triangles into one list, so the meshes need not
    // outlive the constructor, and a query finds the nearest triangle of any of the surfaces.
    explicit SurfaceNearby(const std::vector<Ref<ADE::MeshDataEntity>>& surfaces) {
        for (const auto& surface : surfaces) {
            const auto positions = surface->vertices();
            const auto normals = surface->normals();
            for (const auto& indices : surface->trianglesGroup()) {
                for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                    const std::array corners{indices[i], indices[i + 1], indices[i + 2]};
                    Add({positions[corners[0]], positions[corners[1]], positions[corners[2]]},
                        {normals[corners[0]], normals[corners[1]], normals[corners[2]]});
                }
            }
        }
    }

    /// Negative inside; `far` when no triangle lies near.
    float HeightAbove(Vec3 p, float far = 1) const {
        float nearest = std::numeric_limits<float>::max(), height = far;
        // Looks through the point's own cell and the 26 round it, which reaches at least one cell,
        // 4 cm, to each side. A triangle whose corners all lie beyond that is not found, and if
        // none is found the answer is `far`.
        const glm::ivec3 cell = CellOf(p);
        for (int x = -1; x <= 1; ++x) {
            for (int y = -1; y <= 1; ++y) {
                for (int z = -1; z <= 1; ++z) {
                    const auto found = m_cells.find({cell.x + x, cell.y + y, cell.z + z});
                    if (found == m_cells.end())
                        continue;
                    // A triangle with corners in several cells comes up more than once. This
                    // changes nothing, because an equal distance does not replace the nearest so
                    // far.
                    for (const int t : found->second) {
                        const auto& [a, b, c] = m_triangles[t];
                        const Vec3 q = NearestOnTriangle(p, a, b, c);
                        if (const float distance = glm::distance(p, q); distance < nearest) {
                            // By the smooth normal there, which tells the sides apart on edges too.
                            const Vec3 face = glm::cross(b - a, c - a);
                            // u and v are the shares of corners a and b at the nearest point, and
                            // c has the rest. At q = a the first cross product equals `face`, so u
                            // is 1 and the normal used is that of a alone.
                            const float u = glm::dot(glm::cross(c - b, q - b), face) / glm::dot(face, face);
                            const float v = glm::dot(glm::cross(a - c, q - c), face) / glm::dot(face, face);
                            const auto& [na, nb, nc] = m_normals[t];
                            nearest = distance;
                            height = glm::dot(p - q, na * u + nb * v + nc * (1 - u - v)) < 0 ? -distance : distance;
                        }
                    }
                }
            }
        }
        return height;
    }

    const std::vector<std::array<Vec3, 3>>& triangles() const { return m_triangles; }

private:
    // Sets both the cell size and the reach of a query. It has to be large beside the triangles,
    // because they are filed only under the cells of their corners.
    static constexpr float kCell = 0.04f;

    // floor() and not a plain cast, which would round towards zero: -0.01 belongs in cell -1, but
    // a cast would put it in cell 0 together with 0.01.
    static glm::ivec3 CellOf(Vec3 p) { return glm::ivec3(glm::floor(p / kCell)); }

    void Add(const std::array<Vec3, 3>& triangle, const std::array<Vec3, 3>& normals) {
        const int index = static_cast<int>(m_triangles.size());
        m_triangles.push_back(triangle);
        m_normals.push_back(normals);
        // A set, so that a triangle with two or three corners in the same cell is entered there
        // once.
        std::set<std::tuple<int, int, int>> cells;
        for (const Vec3& corner : triangle) {
            const glm::ivec3 cell = CellOf(corner);
            cells.insert({cell.x, cell.y, cell.z});
        }
        for (const auto& cell : cells)
            m_cells[cell].push_back(index);
    }

    // Both lists use the same index, which is also what the cells hold, so they must grow
    // together, as they do in Add.
    std::vector<std::array<Vec3, 3>> m_triangles, m_normals;
    std::map<std::tuple<int, int, int>, std::vector<int>> m_cells;
};

/// Orthographic views of the body in grey with lines over it, each hidden where the body is nearer.
class LineViews {
public:
    static constexpr int kWidth = 420, kHeight = 560;
    /// Looking along -z (from the front), along -x (from her left), along +z (from the back), and down on the head,
    /// closer.
    static constexpr int kViews = 4;

    // The body is drawn in full before any line can be, so that its depth is there for the lines
    // to be hidden by. The depth buffer takes its size from the image, which is why m_image is
    // declared before it.
    explicit LineViews(const SurfaceNearby& body)
        : m_image{kWidth * kViews, kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * kViews * kHeight * 4, 255)},
          m_depth(m_image.rgba.size() / 4, std::numeric_limits<float>::max()) {
        for (int view = 0; view < kViews; ++view)
            for (const auto& [a, b, c] : body.triangles())
                Fill(view, a, b, c);
    }

    void Line(Vec3 from, Vec3 to, glm::u8vec3 color) {
        for (int view = 0; view < kViews; ++view) {
            const Vec3 a = Project(view, from), b = Project(view, to);
            // As many steps as the longer of the two extents in pixels, plus one, so that
            // neighbouring points are less than a pixel apart and the line has no gaps. The extra
            // one also keeps a line seen end on from dividing by zero.
            const int steps = static_cast<int>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) + 1;
            for (int i = 0; i <= steps; ++i)
                Plot(view, glm::mix(a, b, static_cast<float>(i) / static_cast<float>(steps)), color, -0.002f);
        }
    }

    const engine::Image& image() const { return m_image; }

private:
    /// Pixels across and up from the bottom, and depth away from the viewer.
    static Vec3 Project(int view, Vec3 p) {
        // The view from above shows 0.26 m across 420 pixels, centred on x = 0 and z = 0.03.
        // Height becomes depth with its sign turned, so that what is higher is nearer.
        if (view == 3) {
            constexpr float kScale = kWidth / 0.26f;
            return {(p.x + 0.13f) * kScale, (0.03f - p.z) * kScale + kHeight * 0.5f, -p.y};
        }
        // The upright views show 0.8 m over 560 pixels, that is 700 pixels to the metre, from 1.05
        // m up. The point (0, 1.45, 0) lands at (210, 280), the middle of the view.
        constexpr float kScale = kHeight / 0.8f, kBottom = 1.05f;
        // Turns each view so that the viewer looks along growing depth. From the front that is -z,
        // so a point with a larger z is nearer and hides the others.
        const Vec3 seen = view == 0 ? Vec3(p.x, p.y, -p.z) : view == 1 ? Vec3(-p.z, p.y, -p.x) : Vec3(-p.x, p.y, p.z);
        return {(seen.x + 0.5f * kWidth / kScale) * kScale, (seen.y - kBottom) * kScale, seen.z};
    }

    void Plot(int view, Vec3 p, glm::u8vec3 color, float bias) {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        // The views share one image side by side, so without this check a point off the right edge
        // would land in the next view.
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return;
        // Each row runs through all four views, 1680 pixels: view 1 with x = 10 and y = 2 is pixel
        // 2 * 1680 + 420 + 10 = 3790.
        const std::size_t pixel = std::size_t{static_cast<unsigned>(y)} * kWidth * kViews + view * kWidth + x;
        // The bias counts in the comparison only. The lines pass -0.002, so a strand up to 2 mm
        // behind the skin still shows, whereas the body's own triangles are drawn with no
        // allowance.
        if (p.z + bias >= m_depth[pixel])
            return;
        m_depth[pixel] = p.z;
        // Copies red, green and blue; the alpha keeps the 255 that the image was filled with.
        std::copy_n(&color.x, 3, &m_image.rgba[pixel * 4]);
    }

    void Fill(int view, Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 normal = glm::normalize(glm::cross(b - a, c - a));
        const Vec3 pa = Project(view, a), pb = Project(view, b), pc = Project(view, c);
        const float area = (pb.x - pa.x) * (pc.y - pa.y) - (pb.y - pa.y) * (pc.x - pa.x);
        // A triangle seen edge on covers no pixels, and its area divides below.
        if (std::abs(area) < 1e-6f)
            return;
        const std::array towards{Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)};
        // From 120 for a face seen edge on to 230 for one that faces the viewer. The absolute
        // value makes the shade the same for both windings.
        const auto shade = static_cast<std::uint8_t>(120 + 110 * std::abs(glm::dot(normal, towards[view])));
        const glm::ivec2 low = glm::floor(glm::min(Vec2(pa), glm::min(Vec2(pb), Vec2(pc))));
        const glm::ivec2 high = glm::ceil(glm::max(Vec2(pa), glm::max(Vec2(pb), Vec2(pc))));
        for (int y = low.y; y <= high.y; ++y) {
            for (int x = low.x; x <= high.x; ++x) {
                const Vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // u and v are the shares of corners b and c. The area keeps its sign, which
                // cancels, so both windings are filled. At p = pb the first bracket is -area and u
                // is 1.
                const float u = ((pc.x - pa.x) * (p.y - pa.y) - (pc.y - pa.y) * (p.x - pa.x)) / -area;
                const float v = ((pb.x - pa.x) * (p.y - pa.y) - (pb.y - pa.y) * (p.x - pa.x)) / area;
                if (u < 0 || v < 0 || u + v > 1)
                    continue;
                // The depth can be blended linearly because the projection has no perspective.
                // Pixels outside the view are dropped in Plot.
                Plot(view, Vec3(p, pa.z + (pb.z - pa.z) * u + (pc.z - pa.z) * v), glm::u8vec3(shade), 0);
            }
        }
    }

    engine::Image m_image;
    std::vector<float> m_depth;
};

/// The strand hair of a hair SKU, as its module reads it.
Ref<ADE::AvatarStrandHairDataEntity> StrandHairOf(const fs::path& file) {
    // Takes its own reference to the strand asset, since the hair entity it was read from is gone
    // at the end of this statement.
    auto hair = Read<ADE::AvatarHairDataEntity>(file)->hairSimAsset();
    Require(hair, "strand hair");
    return hair;
}

TEST_F(SampleContent, StrandStyleHasEveryKindOfPartWithFourMaterialsEach) {
    using Type = HairSim::EHairSimHairType;
    const auto hair = StrandHairOf(ServerContent("hair-strands-base"));
    EXPECT_EQ(hair->m_type, HairSim::HairSimType::HST_Hair);
    EXPECT_GT(hair->m_wind_config.m_wind_force, 0);
    ASSERT_EQ(hair->m_bone_bind_matrix_inverses.size(), 1);
    std::set<Type> kinds;
    for (const auto& part : hair->m_part_assets) {
        SCOPED_TRACE(part->m_name);
        kinds.insert(part->m_type);
        const auto& materials = Require(part->m_renderConfig.materialArrayData, "materials");
        ASSERT_EQ(materials.Length(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(Require(materials.Item(i), "material").shaderName.empty());
        const int strands = part->m_numTotalStrands, n = part->m_numVerticesPerStrand;
        // The three kinds that have strands of their own. The remaining two are meshes, one on a
        // strand skeleton and one on the body's, and have no strand arrays to compare.
        if (part->m_type == Type::EHSHT_Strand || part->m_type == Type::EHSHT_StrandWithMesh ||
            part->m_type == Type::EHSHT_StrandStatic) {
            EXPECT_GT(strands, 0);
            // A guide and its followers make a group: 100 guides with 7 followers each are 800
            // strands.
            EXPECT_EQ(strands, part->m_numGuideStrands * (part->m_numFollowStrandsPerGuide + 1));
            EXPECT_EQ(part->m_positions.size(), std::size_t(strands) * n);
            for (const auto* perVertex :
                 {&part->m_refVectors, &part->m_globalRotations, &part->m_localRotations, &part->m_tangents})
                EXPECT_EQ(perVertex->size(), part->m_positions.size());
            EXPECT_EQ(part->m_restLengths.size(), part->m_positions.size());
            EXPECT_EQ(part->m_followRootOffsets.size(), std::size_t(strands));
            // Skinning is stored per guide strand, while the root offsets just above are stored
            // for every strand.
            EXPECT_EQ(part->m_boneSkinningData.size(), std::size_t(part->m_numGuideStrands));
            // Each segment between two points is a quad of two triangles, so six indices: a strand
            // of 16 points has 15 segments and 90 indices.
            EXPECT_EQ(part->m_triangleIndices.size(), std::size_t(strands) * (n - 1) * 6);
            // Each rest length is the distance to the next point, and every root is pinned.
            for (int s = 0; s < strands; s += 97) {
                // Points are stored strand by strand, so s * n is the root of strand s. Its w of 0
                // is what pins it. The loop takes every 97th strand as a sample.
                EXPECT_EQ(part->m_positions[s * n].w, 0);
                EXPECT_NEAR(part->m_restLengths[s * n],
                            glm::distance(Vec3(part->m_positions[s * n]), Vec3(part->m_positions[s * n + 1])), 1e-5f);
            }
        }
        if (part->m_type == Type::EHSHT_StrandWithMesh || part->m_type == Type::EHSHT_StrandMesh) {
            // The mesh hangs from the strand skeleton's vertices.
            const auto& skinning = Require(part->m_mesh_skinning_data, "mesh skinning");
            const auto& skeleton = Require(skinning.m_strandSkeletonData, "strand skeleton");
            auto& mesh = Require(part->m_mesh_data, "mesh");
            ASSERT_EQ(skinning.m_boneIndex2StrandBoneIndexs.size(), mesh.boneNames().size());
            EXPECT_EQ(skinning.m_strandBoneBindPoseInverseMatrixs.size(), skeleton.m_positions.size());
            // Only the upper limit is checked: a negative number is allowed and means that the
            // bone belongs to the body, as WeightsByBone reads it.
            for (const std::int32_t bone : skinning.m_boneIndex2StrandBoneIndexs)
                EXPECT_LT(bone, skeleton.m_numTotalVertices);
            EXPECT_LE(mesh.trianglesGroup().size(), 3);
            EXPECT_EQ(skinning.m_constrainedWithStrandBoneUsed, part->m_type == Type::EHSHT_StrandWithMesh);
            if (skinning.m_constrainedWithStrandBoneUsed) {
                EXPECT_EQ(skinning.m_constrainedBoneStrandIndexs.size(), std::size_t(part->m_numGuideStrands));
                for (const std::int32_t strand : skinning.m_constrainedBoneStrandIndexs)
                    EXPECT_LT(strand, skeleton.m_numTotalStrands);
            }
        }
        // This part is skinned to the avatar's skeleton like a garment, so it has to pass the same
        // check.
        if (part->m_type == Type::EHSHT_SkinnedMesh)
            ExpectBoundToSkeleton(Require(part->m_mesh_data, "mesh"));
    }
    // Strand, strand with mesh, static strand, strand mesh and skinned mesh: a style that lacks
    // one would leave that kind untested.
    EXPECT_EQ(kinds.size(), 5);
}

/// A mesh vertex's weights by bone: (true, number) for a strand bone, (false, name hash) for a bone of the body.
std::map<std::pair<bool, std::int32_t>, float> WeightsByBone(ADE::MeshDataEntity& mesh, std::size_t vertex,
                                                             const std::vector<std::int32_t>* strandBones = nullptr) {
    const ADE::MeshDataEntity::AvatarBoneWeight weight = mesh.boneWeights()[vertex];
    std::map<std::pair<bool, std::int32_t>, float> byBone;
    for (int k = 0; k < 4; ++k) {
        // Unused slots have weight 0 but still name a bone, which would make two equal sets of
        // weights differ.
        if (weight.GetWeight(k) <= 0)
            continue;
        const auto slot = static_cast<std::size_t>(weight.GetBoneIndex(k));
        // Without a table every bone counts as one of the body. With it, a number of 0 or more is
        // a bone of the strand skeleton, and a negative one sends the lookup back to the mesh's
        // own names.
        const std::int32_t strandBone = strandBones ? strandBones->at(slot) : -1;
        // Adds up slots that name the same bone, so the result does not depend on the order or the
        // splitting of the slots. The flag in the key keeps a strand number from being taken for
        // an equal name hash.
        byBone[strandBone >= 0 ? std::pair(true, strandBone) : std::pair(false, mesh.boneNames()[slot])] +=
            weight.GetWeight(k);
    }
    return byBone;
}

TEST_F(SampleContent, StrandStyleLocksGoOnFromTheCapWithItsWeights) {
    // Every card runs from the crown past the split into a lock: where the lock's cards meet the cap's, each vertex is
    // weighted as the cap's copy of it is, so the cards do not tear apart there as the skeleton swings.
    using Type = HairSim::EHairSimHairType;
    const auto hair = StrandHairOf(ServerContent("hair-strands-base"));
    ADE::MeshDataEntity* cap = nullptr;
    for (const auto& part : hair->m_part_assets)
        if (part->m_type == Type::EHSHT_SkinnedMesh)
            cap = part->m_mesh_data.get();
    ASSERT_NE(cap, nullptr);
    // Keyed by exact coordinates, with no tolerance: a lock's vertex counts as shared only if it
    // was written with the same numbers as the cap's.
    std::map<std::tuple<float, float, float>, std::size_t> capAt;
    for (std::size_t v = 0; v < cap->vertices().size(); ++v)
        capAt[{cap->vertices()[v].x, cap->vertices()[v].y, cap->vertices()[v].z}] = v;
    int locks = 0;
    for (const auto& part : hair->m_part_assets) {
        if (part->m_type != Type::EHSHT_StrandWithMesh && part->m_type != Type::EHSHT_StrandMesh)
            continue;
        SCOPED_TRACE(part->m_name);
        ++locks;
        ADE::MeshDataEntity& lock = Require(part->m_mesh_data, "mesh");
        const auto& map = Require(part->m_mesh_skinning_data, "mesh skinning").m_boneIndex2StrandBoneIndexs;
        int shared = 0, onSkeleton = 0;
        for (std::size_t v = 0; v < lock.vertices().size(); ++v) {
            const Vec3 p = lock.vertices()[v];
            const auto weights = WeightsByBone(lock, v, &map);
            // Counts the vertices that hang on the strand skeleton alone, with no weight on a bone
            // of the body.
            onSkeleton += std::ranges::all_of(weights, [](const auto& weight) { return weight.first.first; });
            const auto copy = capAt.find({p.x, p.y, p.z});
            if (copy == capAt.end())
                continue;
            ++shared;
            // Read without a table, so its keys are all bones of the body. A shared vertex of the
            // lock must therefore have no weight on the strand skeleton at all.
            const auto capWeights = WeightsByBone(*cap, copy->second);
            // Equal sizes together with the lookups below mean that the two sides use exactly the
            // same bones.
            ASSERT_EQ(weights.size(), capWeights.size()) << "vertex " << v;
            for (const auto& [bone, share] : capWeights) {
                ASSERT_TRUE(weights.contains(bone)) << "vertex " << v;
                EXPECT_NEAR(weights.at(bone), share, 1e-3f) << "vertex " << v;
            }
        }
        EXPECT_GT(shared, 20);
        // Below where they meet, the skeleton alone carries the lock (the locks in front are short: a fifth of them).
        EXPECT_GT(onSkeleton, static_cast<int>(lock.vertices().size()) / 5);
    }
    EXPECT_EQ(locks, 2);
}

TEST_F(SampleContent, StrandsGrowFromTheWholeScalpAndStayOutsideTheBody) {
    using Type = HairSim::EHairSimHairType;
    const auto hair = StrandHairOf(ServerContent("hair-strands-base"));
    const auto head = Mesh(Kind::HeadMesh);
    // Head and body go into one grid, so a point is measured from whichever is nearer and strands
    // that fall past the neck are covered too.
    const SurfaceNearby body({head, Mesh(Kind::BodySkinMesh)});
    LineViews views(body);
    std::vector<Vec3> roots;
    int points = 0, inside = 0;
    float deepest = 0;
    // `height` is negative inside. A point with no triangle near gets the default of 1 and counts
    // as outside, which suits hair that hangs free.
    const auto check = [&](Vec3 p) {
        const float height = body.HeightAbove(p);
        ++points;
        inside += height < 0;
        deepest = std::min(deepest, height);
    };
    for (const auto& part : hair->m_part_assets) {
        // Parts that are meshes have no strand points and are passed over.
        if (part->m_positions.empty())
            continue;
        const int n = part->m_numVerticesPerStrand;
        const glm::u8vec3 color = part->m_type == Type::EHSHT_StrandStatic     ? glm::u8vec3(40, 140, 60)
                                  : part->m_type == Type::EHSHT_StrandWithMesh ? glm::u8vec3(40, 70, 160)
                                                                               : glm::u8vec3(110, 60, 30);
        for (int s = 0; s < part->m_numTotalStrands; ++s) {
            // The guide strands come first in a part, so the index tells them apart. In the
            // picture they have the full colour and the followers a paler one: 40 becomes 140 and
            // 160 becomes 200. The root check below accepts heights from -1 to 5 mm.
            const bool guide = s < part->m_numGuideStrands;
            roots.push_back(Vec3(part->m_positions[s * n]));
            // A root lies on the scalp.
            EXPECT_NEAR(body.HeightAbove(roots.back()), 0.002f, 0.003f) << part->m_name << " strand " << s;
            for (int i = 1; i < n; ++i) {
                const Vec3 a(part->m_positions[s * n + i - 1]), b(part->m_positions[s * n + i]);
                check(b);
                // The middle of the segment is checked as well, since a straight piece can cut
                // through a curved head while both its ends lie outside.
                check((a + b) * 0.5f);
                views.Line(a, b, guide ? color : glm::u8vec3(Vec3(color) * 0.5f + 120.0f));
            }
        }
    }
    // Written beside the test's executable before the count is judged, so that the picture is
    // there to look at when strands turn out to run inside. Nothing reads it back.
    const fs::path picture = fs::canonical("/proc/self/exe").parent_path() / "strand-lines.png";
    const std::vector<std::uint8_t> png = engine::EncodePng(views.image());
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_EQ(inside, 0) << "of " << points << " points, the deepest " << deepest << " m in";

    // No bare patch on the crown, the parting included: every point of the skin there has a root near it.
    const auto positions = head->vertices();
    // The top 4.5 cm of the head; vertices with z beyond 0.1 are left out below.
    const float crown = std::ranges::max(positions, {}, [](Vec3 p) { return p.y; }).y - 0.045f;
    float widest = 0;
    for (const Vec3 p : positions) {
        if (p.y < crown || p.z > 0.1f)
            continue;
        // Compares the vertex with every root, guides and followers alike. The largest of these
        // distances is the widest gap, and it must stay below 6 mm.
        const float nearest =
            std::ranges::min(roots | std::views::transform([&](Vec3 root) { return glm::distance(root, p); }));
        widest = std::max(widest, nearest);
    }
    EXPECT_LT(widest, 0.006f);
}

TEST_F(SampleContent, CollisionMeshIsTheHeadAndShouldersSkinnedToBonesOfTheSkeleton) {
    const auto collision = HairSim::HairSimCollisionAsset::createFrom(
        MakeRef<AIO::DataChunk>(Require(engine::Resources::FindFile("HairSim/sdf_collision_data"), "collision file"))
            ->ToBytes());
    ASSERT_TRUE(collision);
    ASSERT_EQ(collision->m_part_assets.size(), 1);
    const HairSim::HairSimPartCollisionAsset& part = collision->m_part_assets[0];
    const auto bones = Skeleton()->bonesMap();
    EXPECT_TRUE(bones->contains(part.m_root_bone_name_hash));
    // The inverse bind matrices and the name hashes are two lists with one index, so their lengths
    // have to agree.
    ASSERT_EQ(part.m_useful_bone_bind_matrix_inverses.size(), part.m_useful_bone_index_to_name_hash_mapping.size());
    for (const std::int32_t bone : part.m_useful_bone_index_to_name_hash_mapping)
        EXPECT_TRUE(bones->contains(bone));
    ASSERT_EQ(part.m_bone_skinning_datas.size(), part.m_vertices.size());
    EXPECT_EQ(part.m_normals.size(), part.m_vertices.size());
    // The skinning data refers to bones by their place in the list of useful bones, not in the
    // skeleton, so this is the limit for the indices below.
    const auto bonesCount = static_cast<std::int32_t>(part.m_useful_bone_index_to_name_hash_mapping.size());
    for (const auto& skinning : part.m_bone_skinning_datas) {
        // Weights that do not add up to 1 would pull the vertices towards the origin or push them
        // away from it.
        EXPECT_NEAR(skinning.weight0 + skinning.weight1 + skinning.weight2 + skinning.weight3, 1, 1e-4f);
        EXPECT_LT(std::max({skinning.boneIndex0, skinning.boneIndex1, skinning.boneIndex2, skinning.boneIndex3}),
                  bonesCount);
    }
    for (const std::int32_t index : part.m_triangles_indices)
        EXPECT_LT(index, static_cast<std::int32_t>(part.m_vertices.size()));
    // The field's cost goes with the triangles, which are about as large as its cells.
    EXPECT_LE(part.m_triangles_indices.size(), 3u * 1800);
    // Three indices make a triangle, so the mesh must have between 1000 and 1800 of them. The
    // lower limit guards against a mesh too coarse to follow the head.
    EXPECT_GE(part.m_triangles_indices.size(), 3u * 1000);
    // The head's top and the shoulders are in it.
    const float top = std::ranges::max(part.m_vertices, {}, [](Vec3 p) { return p.y; }).y;
    const float wide = std::ranges::max(part.m_vertices, {}, [](Vec3 p) { return p.x; }).x;
    // Heights and widths in metres: a mesh of the head alone would be too narrow for the second
    // limit, and one of the shoulders alone too low for the first.
    EXPECT_GT(top, 1.65f);
    EXPECT_GT(wide, 0.15f);
    EXPECT_GT(part.m_num_cells_in_x_axis, 8);
}

TEST_F(SampleContent, EyebrowsAreFineHairOnTheHeadsOwnTriangles) {
    const auto fine = ReadResource<ADE::AvatarStrandHairDataEntity>("HairSim/fine_eyebrows");
    EXPECT_EQ(fine->m_type, HairSim::HairSimType::HST_Fine);
    ASSERT_EQ(fine->m_part_assets.size(), 1);
    const HairSim::HairSimPartAsset& brows = *fine->m_part_assets[0];
    ASSERT_TRUE(brows.m_StrandToTriangleUsed);
    // One triangle and one set of shares for each strand, followers included, since the loop below
    // looks both up by strand.
    ASSERT_EQ(brows.m_StrandToTriangleIndices.size(), std::size_t(brows.m_numTotalStrands));
    ASSERT_EQ(brows.m_StrandToTriangleBarycentric.size(), std::size_t(brows.m_numTotalStrands));
    EXPECT_GT(brows.m_numTotalStrands, 200);
    // Its mesh is the head's, so that a root is where its triangle of the shown head is.
    const auto head = Mesh(Kind::HeadMesh);
    const auto positions = head->vertices();
    // Just the first group of triangles: the stored triangle numbers count within it.
    const auto& triangles = head->trianglesGroup()[0];
    // The strands name triangles of their own mesh, which are looked up in the head here. That is
    // sound only if the two have the same vertices, and the count is the check for it.
    ASSERT_EQ(Require(brows.m_mesh_data, "mesh").vertices().size(), positions.size());
    const int n = brows.m_numVerticesPerStrand;
    for (int s = 0; s < brows.m_numTotalStrands; ++s) {
        // From a triangle's number to its first index: triangle 40 has the indices at 120, 121 and
        // 122. The check that follows keeps these three reads within the list.
        const std::size_t t = 3 * static_cast<std::size_t>(brows.m_StrandToTriangleIndices[s]);
        ASSERT_LT(t + 2, triangles.size());
        // The shares of the three corners: (1, 0, 0) would be the first corner itself. The point
        // they give has to lie within 0.5 mm of the strand's stored root, so that the brow stays
        // on the skin when the head is reshaped.
        const Vec3 w = brows.m_StrandToTriangleBarycentric[s];
        const Vec3 on =
            positions[triangles[t]] * w.x + positions[triangles[t + 1]] * w.y + positions[triangles[t + 2]] * w.z;
        EXPECT_LT(glm::distance(on, Vec3(brows.m_positions[s * n])), 5e-4f) << s;
    }
}

} // namespace
