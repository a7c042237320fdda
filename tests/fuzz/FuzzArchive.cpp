// Resource archives as the package brings them, and the standard avatar data that are read from them.
#include "document/StandardAvatarData.h"
#include "document/entities/AvatarFaceDecalMeshTrianglesDataEntity.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/MeshVertMatchDataEntity.h"
#include "document/entities/SkeletonDataEntity.h"
#include "io/Stream.h"
#include "tests/fuzz/Seal.h"
#include "tests/fuzz/Session.h"

namespace {

namespace Resources = AModules::AResourceManager;
using Type = StandardAvatarDataType;

// The loop casts each number from 0 up to EyelashDefaultMesh to Type, so a type with a higher
// value would not be tried there.
constexpr int kTypes = static_cast<int>(Type::EyelashDefaultMesh) + 1;

// Each load gets a try block of its own, so that one refusal does not keep the later loads from
// running. Anything thrown that is not a std::exception still ends the run.
template <class Load>
void Try(Load load) {
    try {
        load();
    } catch (const std::exception&) {
        // Data that are missing or damaged are refused.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Session::Get();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // libFuzzer's input must not be changed, so the sealing works on a copy.
    fuzz::Bytes archive(data, data + size);
    fuzz::SealFrame(archive);
    // This call stands outside Try, so an exception from it would end the run.
    Resources::AddResourceArchive("sa", *MakeRef<AIO::Stream>(archive, AIO::ReadWriteMode::Read), true);
    for (int type = 0; type < kTypes; ++type) {
        Try([&] { Resources::LoadStandardAvatarMeshData(static_cast<Type>(type), 0); });
        Try([&] { Resources::LoadStandardAvatarMeshVertMatchData(static_cast<Type>(type), 0, 1); });
    }
    Try([] { Resources::LoadStandardAvatarSkeletonData(Type::Skeleton, 0); });
    Try([] { Resources::LoadFaceDecalMeshTrianglesData(); });
    Resources::Shutdown(true);
    return 0;
}
