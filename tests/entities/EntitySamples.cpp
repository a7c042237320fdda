#include "tests/entities/EntitySamples.h"

#include <cstring>

namespace test {
namespace {

constexpr std::size_t kHeadSize = 32;
constexpr std::size_t kLengthsOffset = 20;
constexpr std::size_t kCrcOffset = 28;

} // namespace

HandBytes& HandBytes::Ints(std::initializer_list<std::int32_t> values) {
    for (const std::int32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

HandBytes& HandBytes::Floats(std::initializer_list<float> values) {
    for (const float value : values)
        Ints({std::bit_cast<std::int32_t>(value)});
    return *this;
}

HandBytes& HandBytes::Text(std::string_view text) {
    return Ints({static_cast<std::int32_t>(text.size())}).Raw(Bytes(text.begin(), text.end()));
}

HandBytes& HandBytes::OldText(std::string_view text) {
    Ints({static_cast<std::int32_t>(text.size())});
    for (const char character : text)
        Raw(Bytes{static_cast<std::uint8_t>(character), 0});
    return *this;
}

HandBytes& HandBytes::Raw(ByteView bytes) {
    std::ranges::copy(bytes, std::back_inserter(m_bytes));
    return *this;
}

HandBytes& HandBytes::Embed(Bytes file) {
    // Only the outermost frame has a checksum.
    std::fill(file.begin() + kCrcOffset, file.begin() + kHeadSize, 0);
    return Flag(true).Raw(file);
}

Bytes HandBytes::Framed(std::string_view tag, std::int32_t version) const {
    HandBytes file;
    file.Raw(Bytes{'T', 'S', 'L', 'F', 1, 0, 0, 0}).Raw(Bytes(tag.begin(), tag.end()));
    file.Ints({version, 0, 0, 0}).Raw(m_bytes);
    Reseal(file.m_bytes);
    return file.m_bytes;
}

void Reseal(Bytes& file) {
    if (file.size() < kHeadSize)
        return;
    const auto length = static_cast<std::uint32_t>(file.size() - kHeadSize);
    const std::array lengths{length, length};
    std::memcpy(&file[kLengthsOffset], lengths.data(), sizeof lengths);
    // The name hash is a CRC-32.
    const std::int32_t crc = engine::NameHash(std::string(file.begin(), file.end()).erase(kCrcOffset, sizeof crc));
    std::memcpy(&file[kCrcOffset], &crc, sizeof crc);
}

ADE::MeshDataEntity::Contents QuadContents() {
    const ADE::MeshDataEntity::AvatarBoneWeight lower{.boneIndex0 = 0, .weight0 = 1};
    const ADE::MeshDataEntity::AvatarBoneWeight upper{.boneIndex0 = 1, .weight0 = 1};
    ADE::MeshDataEntity::Contents quad;
    quad.meshCode = 77;
    quad.guid = "quad";
    quad.channels = {.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                     .normals = std::vector(4, Vec3(0, 0, -1)),
                     .tangents = std::vector(4, Vec4(1, 0, 0, -1)),
                     .colors32 = {kRed, kGreen, kBlue, kRed}};
    quad.uvs[0] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    quad.trianglesGroup = {{0, 2, 1, 1, 2, 3}};
    quad.skin = {.boneWeights = {lower, lower, upper, upper},
                 .boneNames = {engine::NameHash("Root"), engine::NameHash("Tip")},
                 .bindPoses = {Mat4(1), engine::TRS({0, -1, 0}, engine::kNoRotation, Vec3(1))},
                 .rootBoneName = engine::NameHash("Root")};
    return quad;
}

Ref<ADE::MeshDataEntity> MeshOf(const ADE::MeshDataEntity::Contents& contents) {
    auto mesh = MakeRef<ADE::MeshDataEntity>();
    mesh->Assign(contents);
    return mesh;
}

ADE::SkeletonDataEntity::AvatarBone Bone(const std::string& name, std::string_view parent, Vec3 position) {
    return {name, engine::NameHash(name), engine::NameHash(parent), position, engine::kNoRotation, Vec3(1)};
}

Ref<ADE::SkeletonDataEntity> SkeletonOf(std::vector<ADE::SkeletonDataEntity::AvatarBone> bones) {
    auto skeleton = MakeRef<ADE::SkeletonDataEntity>();
    skeleton->setBones(std::move(bones));
    return skeleton;
}

Ref<ADE::SkeletonDataEntity> QuadSkeleton() {
    return SkeletonOf({Bone("Root", "Holder"), Bone("Tip", "Root", {0, 1, 0})});
}

Ref<ADE::TextureDataEntity> TextureOf(const std::vector<Color32>& pixels) {
    constexpr std::uint32_t kRgba32 = 4;
    auto texture = MakeRef<ADE::TextureDataEntity>();
    texture->setWidth(static_cast<int>(pixels.size()));
    texture->setHeight(1);
    texture->setFormat(kRgba32);
    texture->setMipCount(1);
    texture->setTextureBuffer(MakeRef<AIO::DataChunk>(ByteView(&pixels.front().r, pixels.size() * sizeof(Color32))));
    return texture;
}

Ref<ADE::MaterialDataEntity> MaterialOf(const std::string& name) {
    auto material = MakeRef<ADE::MaterialDataEntity>();
    material->shaderName = "Corvanta/DefaultShader";
    material->materialName = name;
    return material;
}

Ref<ADE::MaterialArrayDataEntity> GroupOf(const std::vector<Ref<ADE::MaterialDataEntity>>& materials) {
    auto group = MakeRef<ADE::MaterialArrayDataEntity>();
    for (const Ref<ADE::MaterialDataEntity>& material : materials)
        group->setItem(group->Length(), material);
    return group;
}

ResultBoxPtr NewResultBox() {
    return std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::QuitApp);
}

} // namespace test
