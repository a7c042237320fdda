/*
 * Loads the source figure and its rig, shapes, proxies and pictures from the unpacked art, turning
 * positions and offsets into module space on the way in. The constructor reads the figure and the
 * list of shapes; shape offsets, proxies and pictures are read from disk at each request.
 * Everything is tied together by point number: skin welds, weights, joint markers, shape records
 * and proxy anchors all index the same list of points.
 */
#include "tools/content/art/SourceArt.h"

#include <algorithm>
#include <fstream>

namespace Sample {
namespace {

/// The art is in decimetres and right-handed.
constexpr glm::vec3 kToModuleSpace(-0.1f, 0.1f, 0.1f);

/// The triangles of material 0, with one vertex for each pair of position and texture coordinate.
Model ReadFaces(const Json& mesh) {
    // A flat run of records: a type, the corners' points, a material, then the corners' texture
    // coordinates. A triangle takes 8 numbers and a quad 10. Only the lowest bit of the type is
    // looked at, so each record must have exactly this layout.
    const auto faces = mesh.at("faces").get<std::vector<int>>();
    const auto uvs = mesh.at("uvs").at(0).get<std::vector<float>>();
    Model model;
    std::map<std::pair<int, int>, int> numbers;
    const auto vertexOf = [&](int point, int uv) {
        const auto [entry, isNew] = numbers.try_emplace({point, uv}, static_cast<int>(model.vertices.size()));
        if (isNew) {
            Vertex& vertex = model.vertices.emplace_back();
            vertex.uv = vertex.artUv = {uvs.at(2UL * uv), uvs.at(2UL * uv + 1)};
            // Copies of a point with different texture coordinates share its weld, which is how
            // later steps know them as one point.
            vertex.weld = point;
            vertex.anchor.vertices = glm::ivec3(point);
        }
        return entry->second;
    };
    for (size_t at = 0; at < faces.size();) {
        const size_t count = faces[at] % 2 == 1 ? 4 : 3;
        const auto corner = [&](size_t i) { return vertexOf(faces.at(at + 1 + i), faces.at(at + 2 + count + i)); };
        // A quad becomes the triangles (0, 2, 1) and (0, 3, 2). The corners run backwards because
        // negating x mirrors the figure and would otherwise turn its faces inside out. Vertices
        // are made on demand, so other materials leave none behind.
        if (faces.at(at + 1 + count) == 0)
            for (size_t i = 2; i < count; ++i)
                model.triangles.push_back({corner(0), corner(i), corner(i - 1)});
        at += 2 + 2 * count;
    }
    return model;
}

} // namespace

SourceArt::SourceArt(const std::filesystem::path& folder) : m_data(folder / "public/data") {
    const Json figure = ReadJson(m_data / "models/human_full_size.json");
    const auto numbers = figure.at("vertices").get<std::vector<float>>();
    const auto bones = figure.at("skinIndices").get<std::vector<int>>();
    const auto shares = figure.at("skinWeights").get<std::vector<float>>();
    for (size_t point = 0; point < numbers.size() / 3; ++point) {
        m_points.push_back(kToModuleSpace *
                           glm::vec3(numbers[3 * point], numbers[3 * point + 1], numbers[3 * point + 2]));
        Weights& weights = m_weights.emplace_back();
        // Four bones for each point. Unused slots have a share of 0 and are skipped; a bone named
        // twice gets the sum.
        for (size_t i = 4 * point; i < 4 * point + 4; ++i)
            if (shares.at(i) > 0)
                weights[bones.at(i)] += shares[i];
    }
    m_skin = ReadFaces(figure);
    for (const Json& bone : figure.at("bones")) {
        // The art has two entries for a bone: "name____head" carries the weights, and its child "name" the next bones.
        const std::string name = bone.at("name");
        // A name without the marker is kept whole, as find then returns npos. Both entries of a
        // bone stay in the list, because the parents are indices into it.
        m_boneNames.push_back(name.substr(0, name.find("____")));
        m_boneParents.push_back(bone.at("parent"));
    }
    figure.at("metadata").at("joint_pos_idxs").get_to(m_joints);

    const Json shapes = ReadJson(folder / "src/json/targets/target-list.json");
    for (const auto& [name, file] : shapes.at("targets").items())
        m_shapeNames.push_back(name);
    // The sorted place of a name is also the number of its record in targets.bin, so AddShape
    // depends on this order.
    std::ranges::sort(m_shapeNames);
}

std::vector<std::string> SourceArt::Lineage(int bone) const {
    std::vector<std::string> names;
    // A root has a negative parent, which ends the walk. Since a bone can have two entries, a name
    // may come twice in a row.
    for (; bone >= 0; bone = m_boneParents.at(bone))
        names.push_back(m_boneNames.at(bone));
    return names;
}

glm::vec3 SourceArt::Joint(const std::string& name, const std::vector<glm::vec3>& points) const {
    // "x" looks up "x____head" and "x>" looks up "x____tail". The joint is the mean of its marker
    // points, so it moves along when the caller passes reshaped points.
    const auto markers =
        m_joints.find(name.ends_with('>') ? name.substr(0, name.size() - 1) + "____tail" : name + "____head");
    if (markers == m_joints.end())
        throw std::runtime_error("the source art has no joint " + name);
    glm::vec3 sum(0);
    for (const int marker : markers->second)
        sum += points.at(marker);
    return sum / static_cast<float>(markers->second.size());
}

void SourceArt::AddShape(const std::string& name, float amount, std::vector<glm::vec3>& offsets) const {
    const auto found = std::ranges::find(m_shapeNames, "data/targets/" + name + ".target");
    if (found == m_shapeNames.end())
        throw std::runtime_error("the source art has no shape " + name);
    // One record holds three 16-bit numbers for each point of the figure, read as they lie in
    // memory. With 20000 points a record is 120000 bytes, and the third shape starts at byte
    // 240000.
    std::vector<glm::i16vec3> thousandths(m_points.size());
    const auto length = static_cast<std::streamsize>(thousandths.size() * sizeof(glm::i16vec3));
    std::ifstream file(m_data / "targets/targets.bin", std::ios::binary);
    file.seekg((found - m_shapeNames.begin()) * length);
    if (!file.read(reinterpret_cast<char*>(thousandths.data()), length))
        throw std::runtime_error("cannot read the shape " + name);
    // A stored 50 along y at an amount of 0.5 moves the point by 0.0025 m. `offsets` must not be
    // longer than the list of points.
    for (size_t i = 0; i < offsets.size(); ++i)
        offsets[i] += glm::vec3(thousandths[i]) * kToModuleSpace * (amount / 1000);
}

std::vector<glm::vec3> SourceArt::Offsets(const Json& mix) const {
    std::vector<glm::vec3> offsets(m_points.size(), glm::vec3(0));
    for (const auto& [name, amount] : mix.items()) {
        // One entry with "{s}" adds two shapes by the same amount, each name made from a fresh
        // copy. Only the first "{s}" is replaced.
        const size_t side = name.find("{s}");
        if (side == std::string::npos)
            AddShape(name, amount, offsets);
        else
            for (const char* letter : {"l", "r"})
                AddShape(std::string(name).replace(side, 3, letter), amount, offsets);
    }
    return offsets;
}

Proxy SourceArt::ReadProxy(const std::string& path) const {
    const std::filesystem::path folder = m_data / "proxies" / path;
    // The file repeats its folder's name: "hair/bob01" reads hair/bob01/bob01.json.
    const Json mesh = ReadJson(folder / (folder.filename().string() + ".json"));
    Proxy proxy{ReadFaces(mesh), {}};
    for (Vertex& vertex : proxy.model.vertices) {
        // Here a weld is the number of the proxy's own vertex. The anchor from ReadFaces used that
        // number too, and is replaced by three points of the figure and their weights.
        vertex.anchor = {glm::ivec3(ToVec3(mesh.at("ref_vIdxs").at(vertex.weld))),
                         ToVec3(mesh.at("weights").at(vertex.weld))};
        // Kept in step with the vertices, so copies along a texture seam each get their own entry
        // with the same offset.
        proxy.offsets.push_back(kToModuleSpace * ToVec3(mesh.at("offsets").at(vertex.weld)));
    }
    return proxy;
}

Picture SourceArt::ReadPicture(const std::string& path) const {
    return Picture::ReadPng(m_data / path);
}

} // namespace Sample
