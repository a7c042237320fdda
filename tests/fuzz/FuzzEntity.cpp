// The stored data entities, each read through its own reader. The tag in the head picks the class; a tag that no
// class has is replaced by the tag of a class that its own bytes choose, so that every class sees inputs.
#include "avatar/animation/ECAnimationOptionsData.h"
#include "avatar/animation/VNAnimationClip.h"
#include "document/entities/AvatarAnimationSetDataEntity.h"
#include "document/entities/AvatarClothAnimationSetDataEntity.h"
#include "document/entities/AvatarClothesDataEntity.h"
#include "document/entities/AvatarClothesSuitDataEntity.h"
#include "document/entities/AvatarClothesSuitInstanceDataEntity.h"
#include "document/entities/AvatarDecorationDataEntity.h"
#include "document/entities/AvatarFaceDecalDataEntity.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/AvatarHairDataEntity.h"
#include "document/entities/AvatarLightingDataEntity.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/AvatarStrandHairDataEntity.h"
#include "document/entities/BlendShapeDataEntities.h"
#include "document/entities/ControlVertexShapeDataEntity.h"
#include "document/entities/DetectedFaceShapeDataEntity.h"
#include "document/entities/IDParameterTable.h"
#include "document/entities/MaterialDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/MeshHairDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/MotionFaceEyelashRelation.h"
#include "document/entities/NamedMeshVertTableData.h"
#include "document/entities/SingleMaterialOrnaments.h"
#include "document/entities/SkeletonDataEntity.h"
#include "document/entities/SkinnedClothBlueprintDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "hair/HairParam.h"
#include "hair/HairSimCollisionAsset.h"
#include "hair/RandomWindBase.h"
#include "hair/SpringCollidersData.h"
#include "hair/SpringManagerData.h"
#include "io/ASerialization.h"
#include "io/ResourceTable.h"
#include "io/Utility.h"
#include "tests/fuzz/Seal.h"
#include "tests/fuzz/Session.h"
#include "wardrobe/SkuAdapter.h"

namespace {

using namespace ADE;
using Bytes = fuzz::Bytes;

// The tag fills bytes 8 to 15 of the head, so a file needs at least 16 bytes before Pick may touch
// it.
constexpr std::size_t kTagOffset = 8;
constexpr std::size_t kTagSize = 8;

// Hides the class behind a plain function pointer, so that one vector can hold readers for
// unrelated types. The lambdas stored in it must therefore capture nothing, and what they load is
// dropped at once.
struct Kind {
    std::string tag;
    void (*read)(ByteView file);
};

template <class T>
Kind KindOf() {
    // Only the branch that fits T is compiled, so a class needs just the members that its own
    // branch uses. Both branches make a default T, which each listed class must allow.
    if constexpr (std::derived_from<T, NativeDataEntity>) {
        // The tag of a class that tessil stores is the one that it writes.
        const Bytes empty = AIO::ASerialization::SaveToDataChunk(MakeRef<T>())->ToBytes();
        // The inner braces build the string from a pair of iterators, bytes 8 up to but not
        // including 16, so zero bytes in the tag are kept.
        return {{empty.begin() + kTagOffset, empty.begin() + kTagOffset + kTagSize},
                [](ByteView file) { AIO::ASerialization::LoadFromBytes<T>(file); }};
    } else {
        // The tag has to be eight bytes long: Pick compares it with an eight-byte string, and
        // copies it whole over the tag field.
        return {T().headerTag(), [](ByteView file) { ABase::Utility::ReadFromFileBytes<T>(file); }};
    }
}

// The table is built on the first call and never changes afterwards, so the references and
// pointers that Pick takes into it stay valid for the whole process.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = [] {
        // The session is set up before the KindOf calls below, since these already construct
        // entities and, for the native ones, write them.
        fuzz::Session::Get();
        // The order matters: Pick selects by position, so adding, removing or moving an entry can
        // change which class an existing input reaches.
        return std::vector{KindOf<MaterialDataEntity>(),
                           KindOf<MaterialArrayDataEntity>(),
                           KindOf<AvatarClothesDataEntity>(),
                           KindOf<AvatarDecorationDataEntity>(),
                           KindOf<AvatarAnimationSetDataEntity>(),
                           KindOf<AvatarLightingDataEntity>(),
                           KindOf<AvatarHairDataEntity>(),
                           KindOf<AvatarStrandHairDataEntity>(),
                           KindOf<AvatarEyeballDataEntity>(),
                           KindOf<AvatarEyelashDataEntity>(),
                           KindOf<AvatarNailDataEntity>(),
                           KindOf<NamedMeshVertTableData>(),
                           KindOf<MotionFaceEyelashRelationDataEntity>(),
                           KindOf<AvatarFaceDecalDataEntity>(),
                           KindOf<AvatarClothesSuitInstanceDataEntity>(),
                           KindOf<AvatarClothesSuitDataEntity>(),
                           KindOf<VNAnimationClip>(),
                           KindOf<ECAnimationOptionsData>(),
                           KindOf<ResourceTable>(),
                           KindOf<HairParam>(),
                           KindOf<HairSim::HairSimCollisionAsset>(),
                           KindOf<SpringDynamics::SpringCollidersData>(),
                           KindOf<SpringDynamics::SpringManagerData>(),
                           KindOf<SpringDynamics::RandomWindBase>(),
                           KindOf<AShop::SkuAdapter>(),
                           KindOf<AvatarFaceDecalMeshTrianglesDataEntity>(),
                           KindOf<ControlVertexShapeDataEntity>(),
                           KindOf<MeshVertMatchDataEntity>(),
                           KindOf<MeshDataEntity>(),
                           KindOf<IDParameterTable>(),
                           KindOf<AvatarPrimaryDataEntity>(),
                           KindOf<SkeletonDataEntity>(),
                           KindOf<MeshDiffDataEntity>(),
                           KindOf<DetectedFaceShapeDataEntity>(),
                           KindOf<AvatarClothAnimationSetDataEntity>(),
                           KindOf<SkinnedClothBlueprintDataEntity>(),
                           KindOf<BlendShapeMeshDataEntity>(),
                           KindOf<BlendShapeTextureDataEntity>(),
                           KindOf<MeshHairDataEntity>(),
                           KindOf<TextureDataEntity>()};
    }();
    return kinds;
}

/// Several classes may share a tag; the platform byte chooses among them.
const Kind& Pick(Bytes& file) {
    const std::vector<Kind>& kinds = Kinds();
    // Taken before any overwriting, since the original bytes both find the matches and, when there
    // are none, select the replacement.
    const std::string tag(file.begin() + kTagOffset, file.begin() + kTagOffset + kTagSize);
    std::vector<const Kind*> matches;
    for (const Kind& kind : kinds) {
        if (kind.tag == tag)
            matches.push_back(&kind);
    }
    // With two matches, a byte 6 of 5 gives 5 % 2 = 1, the later one in the table; with a single
    // match the byte has no effect. The file is left as it came.
    if (!matches.empty())
        return *matches[file[6] % matches.size()];
    // The bytes of an unknown tag are overwritten, so they are free to vary, unlike the head's other bytes.
    const Kind& chosen = kinds[std::hash<std::string>{}(tag) % kinds.size()];
    // The chosen reader has to find its own tag in the head. The choice is returned directly, so
    // byte 6 plays no part here even if other classes share that tag.
    std::ranges::copy(chosen.tag, file.begin() + kTagOffset);
    return chosen;
}

} // namespace

// Building the table here keeps its cost, and any failure in it, out of the first input's run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Kinds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes file(data, data + size);
    // Pick reads and may write the whole tag field without checking the length, so shorter inputs
    // stop here.
    if (file.size() < kTagOffset + kTagSize)
        return 0;
    const Kind& kind = Pick(file);
    // Sealing comes after Pick, which may have rewritten the tag, so that it works on the bytes
    // that the reader will get.
    fuzz::SealFrame(file);
    try {
        // The reader gets a view, not a copy; the bytes stay owned by the local vector, which
        // outlives the call.
        kind.read(file);
    } catch (const std::exception&) {
        // Refusing damaged bytes is what a reader should do.
    }
    // A refused input returns zero as well, so libFuzzer may still keep it in the corpus when it
    // reached new code.
    return 0;
}
