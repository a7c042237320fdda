/*
 * Packs the standard avatar, beauty and face generation archives, and writes the face colour as a
 * loose PNG. Models from the studio's head and figure become meshes bound to a rig, with a flat
 * and a heeled version of the skeleton and body. The painted head colour is encoded as a texture
 * once and goes into both the beauty and the face generation archive.
 */
#include "document/WearableTypes.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "io/ResourceArchiveWriter.h"
#include "tools/content/Entities.h"
#include "tools/content/Package.h"
#include "tools/content/art/Details.h"
#include "tools/content/art/MakeUp.h"

namespace Sample {
namespace {

using Kind = StandardAvatarDataType;
// The key of the heeled skeleton and body; their flat versions use 0.
constexpr int kHeeled = static_cast<int>(AvatarModelSubCategory_Shoe::H100);

// Collects the head vertices whose Freedom is exactly 0, in head order. The index runs over the
// face's vertices but reads the head model, so the face must come first in that model. The result
// has vertices and no triangles.
Model NeckSeam(const Head& head) {
    Model seam;
    for (int i = 0; i < static_cast<int>(head.face().vertices.size()); ++i)
        if (head.Freedom(i) == 0)
            seam.vertices.push_back(head.model().vertices[i]);
    return seam;
}

Bytes DecalTriangles(const Head& head) {
    using Region = AModules::AvatarFaceDecal::DecalRegionType;
    const auto table = MakeRef<ADE::AvatarFaceDecalMeshTrianglesDataEntity>();
    for (const auto& [name, region] : head.regions()) {
        const auto key = static_cast<Region>(region.key);
        // The vertex count is that of the whole head, since region triangles index the full model.
        table->SetTriangles(key, ToIndices(region.triangles), head.model().vertices.size());
        // Keys from Num upwards get triangles but no rectangle.
        if (key < Region::Num)
            table->SetRegion(key, ToVec4(region.rect));
    }
    return FileOf(*table);
}

/// The two heads share one vertex order.
Bytes HeadMatch(const Head& head) {
    std::vector<ADE::SurfacePoint> points(head.model().vertices.size());
    // Each vertex is matched to itself as a degenerate triangle: vertex 7 becomes corners 7, 7, 7
    // with weights 1, 0, 0, which yields exactly vertex 7. This holds only while both head meshes
    // are made from the same model.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(points.size()); ++i)
        points[i] = {{i, i, i}, {1, 0, 0}};
    const auto match = MakeRef<ADE::MeshVertMatchDataEntity>();
    match->Assign(MeshCode(kHeadMesh), MeshCode(kGenFaceMesh), points.size(), points);
    return FileOf(*match);
}

Bytes StandardAvatarArchive(const Studio& studio) {
    const Head& head = studio.head;
    // The flat rig is the figure's own with the head's markers added; studio.rig serves as the
    // heeled one.
    const Rig flat = head.WithMarkers(studio.figure.rig());
    AModules::ResourceArchiveWriter archive;
    archive.AddStandardData(Kind::Skeleton, 0, FileOf(*ToSkeleton(flat)));
    archive.AddStandardData(Kind::Skeleton, kHeeled, FileOf(*ToSkeleton(studio.rig)));
    archive.AddStandardData(Kind::BodySkinMesh, 0, FileOf(*ToMesh("Body", WithTangents(head.body()), flat)));
    // The body is modelled on the flat rig, so it is moved to the heeled one before being bound to
    // it. Tangents come last, so that they are computed from the moved shape.
    archive.AddStandardData(Kind::BodySkinMesh, kHeeled,
                            FileOf(*ToMesh("Body", WithTangents(Reposed(head.body(), flat, studio.rig)), studio.rig)));

    // These meshes exist once, under key 0, and are bound to studio.rig rather than to the flat
    // rig.
    const auto add = [&](Kind kind, const char* name, const Model& model) {
        archive.AddStandardData(kind, 0, FileOf(*ToMesh(name, model, studio.rig)));
    };
    add(Kind::HeadMesh, kHeadMesh, head.model());
    // The same model as the line above under a second name, which is what lets HeadMatch pair
    // equal indices.
    add(Kind::HeadGenFaceStandardSkeletonMeshData, kGenFaceMesh, head.model());
    add(Kind::NeckSeamLine, "NeckSeam", NeckSeam(head));
    add(Kind::EyeMesh, "Eyes", WithTangents(Eyeballs(head)));
    add(Kind::EyeShadowMesh, "EyeOverlay", WithTangents(EyeOverlay(head)));
    add(Kind::NailMesh, "Nails", WithTangents(Nails(studio.figure, studio.Recipe("head").at("nails"))));
    // The first shape in the make-up recipe is the default, so the order of that list matters.
    add(Kind::EyelashDefaultMesh, "Eyelashes",
        WithTangents(MakeUp::Eyelashes(head, studio.makeUp.at("eyelashes").at("shapes").front())));

    archive.AddStandardData(Kind::FaceDecalMeshTrianglesData, 0, DecalTriangles(head));
    // The two codes are given in the same order as in HeadMatch; swapping them here alone would
    // make the key disagree with its table.
    archive.AddVertMatchData(Kind::HeadVertMatchData, MeshCode(kHeadMesh), MeshCode(kGenFaceMesh), HeadMatch(head));
    return archive.ToBytes();
}

} // namespace

void WriteArchives(const Studio& studio, const Output& output) {
    output.Asset("ad/sa_agl3.bytes", StandardAvatarArchive(studio));

    const SkinPainter& skin = studio.skin;
    const std::string complexion = studio.avatars.at("standardComplexion");
    const Picture face = skin.HeadColor(complexion);
    output.Resource("Face/callback_face.png", ToPng(face));

    AModules::ResourceArchiveWriter beauty;
    // Kept as bytes because two archives take the same file.
    const Bytes faceFile = FileOf(*ToTexture("HeadTexture", face));
    beauty.Add("HeadTexture", faceFile);
    // One name serves as both the archive key and the name inside the texture.
    const auto add = [&](const std::string& name, const Picture& picture) {
        beauty.Add(name, FileOf(*ToTexture(name, picture)));
    };
    add("HeadNormal", skin.HeadNormals());
    add("HeadGMSA", skin.HeadSurface());
    add("SkinMask", skin.HeadMask("bareSkin"));
    add("EyebrowMask", skin.EyebrowsMask());
    add("BodyTexture", skin.BodyColor(complexion));
    output.Asset("ad/be_agl3.bytes", beauty.ToBytes());

    AModules::ResourceArchiveWriter faceGeneration;
    faceGeneration.Add("HeadTexture", faceFile);
    // The vertex, shape and region files all come from studio.head, the head that the standard
    // archive stores, so their indices refer to the same vertices.
    faceGeneration.Add("NamedVertices", NamedVertexFile(studio.head));
    faceGeneration.Add("FaceShapes", BlendShapeFile(studio.head, studio.Recipe("head").at("blendShapes")));
    faceGeneration.Add("ControlVertexRegions",
                       ControlVertexFile(studio.head, studio.Recipe("head").at("profileRegions")));
    output.Asset("ad/gf_agl3.bytes", faceGeneration.ToBytes());
}

} // namespace Sample
