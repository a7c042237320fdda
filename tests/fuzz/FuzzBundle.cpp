// Asset bundles as the package and the resource server bring them, with every object made.
#include "content/assets/AssetTable.h"
#include "content/assets/BasicResourceBundle.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetKind.h"
#include "hair/HairColorParamTable.h"
#include "tests/fuzz/Seal.h"
#include "tests/fuzz/Session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Session::Get();
    // The module's own kinds, as it registers them when it starts.
    engine::RegisterAssetKind(BasicResourceBundle::kTypeName, {BasicResourceBundle::Load});
    engine::RegisterAssetKind(AssetTable::kTypeName, {AssetTable::Load});
    engine::RegisterAssetKind(HairColorParamTable::kTypeName, {HairColorParamTable::Load});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes bytes(data, data + size);
    fuzz::SealBundle(bytes);
    if (const engine::Handle<engine::AssetBundle> bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes))) {
        bundle->LoadAllAssets();
        bundle->Unload(true);
    }
    return 0;
}
