/*
 * Builds the make-up shapes: mask textures, eyelash meshes and eyebrow materials. Each takes the
 * same path: drawn by MakeUp, wrapped in an entity, turned into bytes by FileOf, then stored by
 * WriteShape under the id that the content table lists for its name.
 */
#include "content/LocalContentTable.h"
#include "tools/content/Entities.h"
#include "tools/content/Package.h"
#include "tools/content/art/MakeUp.h"

namespace Sample {
namespace {

// A name has to be in the table before its shape can be written, otherwise this throws. The same
// bytes go to both outputs under the same id.
void WriteShape(const Output& output, const std::string& name, const Bytes& file) {
    const auto* row = AContent::LocalContentTable::GetContentInfoByName(name);
    if (!row)
        throw std::runtime_error("the content table has no shape " + name);
    const std::string id(row->contentId);
    output.Content("resfile/" + id, file);
    output.ServerContent(id, file);
}

void WriteEyebrows(const Studio& studio, const Output& output) {
    const Json& eyebrows = studio.makeUp.at("eyebrows");
    const auto write = [&](const std::string& name, const Picture& hairs, const Json& density) {
        const auto material = NewMaterial(name, "FaceOverlay");
        material->colorParams.emplace_back("_MainColor", Color(ToColor(eyebrows.at("color")), 1));
        material->AddTexture("_MainTex", ToTexture(name, MakeUp::Eyebrow(hairs, density)));
        WriteShape(output, name, FileOf(*material));
    };
    for (const auto& [style, proxy] : eyebrows.at("styles").items()) {
        // Drawn once per style and shared by its pencilled version and its densities. Style a with
        // density b yields eyebrow_a and mb_eyebrow_a_b.
        const Picture hairs = MakeUp::EyebrowHairs(studio.head, proxy, ToVec2(eyebrows.at("size")));
        write("eyebrow_" + style, hairs, eyebrows.at("pencilled"));
        for (const auto& [name, density] : eyebrows.at("densities").items())
            write(fmt::format("mb_eyebrow_{}_{}", style, name), hairs, density);
    }
}

} // namespace

void WriteMakeUpShapes(const Studio& studio, const Output& output) {
    // `group` is a copy because each shape's strokes are put into it before MakeUp::Texture reads
    // it. `shapes` is copied too, so the loop doesn't walk an object that it is changing.
    for (Json group : studio.makeUp.at("masks")) {
        const Json shapes = group.at("shapes");
        for (const auto& [name, strokes] : shapes.items()) {
            group["strokes"] = strokes;
            WriteShape(output, name, FileOf(*ToTexture(name, MakeUp::Texture(studio.head, group))));
        }
    }
    for (const auto& [name, recipe] : studio.makeUp.at("eyelashes").at("shapes").items()) {
        // ToMesh copies the vertices' tangents as they are, so they have to be computed first.
        const Model lashes = WithTangents(MakeUp::Eyelashes(studio.head, recipe));
        WriteShape(output, name, FileOf(*ToMesh(name, lashes, studio.rig), Compression::SevenZip));
    }
    WriteEyebrows(studio, output);
}

} // namespace Sample
