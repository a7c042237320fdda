#include "document/AvatarDataDirtyMember.h"

#include "document/AvatarDataFieldTrait.h"

#include <algorithm>

// A field has one trait, so the trait's address stands for the field's id.

bool AvatarDataDirtyMember::IsExist(const AvatarDataFieldTrait& trait) const {
    return std::ranges::find(_Infos, &trait, &DirtyMemberInfo::fieldTrait) != _Infos.end();
}

void AvatarDataDirtyMember::Add(const AvatarDataFieldTrait& trait, Ref<AIO::DataChunk> bytes) {
    if (_IsUploading)
        throw engine::InvalidOperationError("Can be modified when uploading.");
    const auto recorded = std::ranges::find(_Infos, &trait, &DirtyMemberInfo::fieldTrait);
    if (recorded == _Infos.end())
        _Infos.push_back({&trait, {}, std::move(bytes)});
    else
        recorded->dataChunk = std::move(bytes);
}

void AvatarDataDirtyMember::AddTexture(AvatarData::TextureIndex index) {
    Add(AvatarData::TextureFieldTraits(index), nullptr);
}

void AvatarDataDirtyMember::Foreach(const std::function<void(const DirtyMemberInfo&)>& action) const {
    for (const DirtyMemberInfo& info : std::vector(_Infos))
        action(info);
}
