/*
 * Stores a make-up item, fetches the template whose decal it may borrow, and builds its runtime
 * form. An item without a template id carries its decal in its own file; otherwise the file has
 * just the id, and the decal is looked up through the template entity. So the order matters: read
 * the entity, let AsyncLoadDependencyFromContents finish, then construct the runtime data, which
 * asks for the decal once, in its constructor.
 */
#include "document/entities/AvatarFaceDecalContainerDataEntity.h"

#include "content/ContentManager.h"
#include "content/RawFileContent.h"
#include "core/WaitCounter.h"
#include "io/ABinaryWriter.h"
#include "io/Utility.h"

namespace ADE {
namespace {

/// Format 0 ends in a list of named colour sets, which nothing uses.
constexpr std::uint32_t kBodyFormat = 1;

/// A colour is stored as one 32-bit number.
std::vector<Color32> ReadColors(AIO::ABinaryReader& reader) {
    return reader.ReadPrimitiveArray<Color32>();
}

} // namespace

Ref<AvatarFaceDecalDataEntity> AvatarFaceDecalContainerDataEntity::decalData() const {
    // The item's own decal wins. With none of its own and a template that has one, the call moves
    // on to the template, which applies the same test to itself; the walk ends at the first decal
    // or at an item without a loaded template.
    return _DecalData || !_TemplateDataEntity ? _DecalData : _TemplateDataEntity->decalData();
}

void AvatarFaceDecalContainerDataEntity::AsyncLoadDependencyFromContents(const ResultBoxPtr& resultBox,
                                                                         ContentBase& dependent,
                                                                         const WaitCounterPtr& waitCounter) {
    if (!NeedLoadDependency())
        return;
    // The callback holds a counted reference to this entity, which keeps it alive until the file
    // arrives.
    const auto loaded = [self = Ref<AvatarFaceDecalContainerDataEntity>(this), resultBox,
                         waitCounter](const auto& file) {
        self->ReadTemplate(resultBox, file->binaryData());
        waitCounter->RemoveWaitCount();
    };
    // Counted before the request goes out, so that a callback that runs at once has a count to
    // take back.
    waitCounter->AddWaitCount();
    try {
        ContentManager::instance().AsyncRequestDependantContent<RawFileContent>(resultBox, dependent, {}, _TemplateId,
                                                                                loaded);
    } catch (...) {
        // A request that throws hands the count back here, or whoever waits on the counter would
        // wait for a file that is not coming.
        waitCounter->RemoveWaitCount();
        throw;
    }
}

void AvatarFaceDecalContainerDataEntity::ReadTemplate(const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& file) {
    if (ABase::Utility::IsNullOrEmpty(file)) {
        resultBox->SetError(nullptr, "NetBadAndNeedRelogin",
                            "AsyncLoadDependencyFromContents templated file load failed. _TemplateId:" + _TemplateId);
        return;
    }
    try {
        // The template is read into an entity with this one's tag: a "facelip_" item gets a
        // "facelip_" template.
        _TemplateDataEntity = CreateSameKind();
        ABase::Utility::ReadFromFileBytes(*_TemplateDataEntity, file);
    } catch (...) {
        resultBox->SetError(std::current_exception(), "NetBadAndNeedRelogin");
    }
}

void AvatarFaceDecalContainerDataEntity::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(kBodyFormat);
    writer.Write(_TemplateId);
    writer.WritePrimitiveArray(_CombineColors);
    // ReadFrom makes the same test on the id it has just read, so the two conditions must change
    // together or the fields after them are read from the wrong place.
    if (_TemplateId.empty())
        writer.WriteEmbedObject(_DecalData);
}

void AvatarFaceDecalContainerDataEntity::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo&) {
    const std::uint32_t format = reader.ReadUInt32();
    _TemplateId = reader.ReadString();
    _CombineColors = ReadColors(reader);
    if (_TemplateId.empty())
        _DecalData = reader.ReadEmbededObject<AvatarFaceDecalDataEntity>();
    // Format 0 has a count and then a name and a colour list for each set. They are read just to
    // move past them, and saving the item again in format 1 leaves them out.
    if (format == 0) {
        for (std::size_t left = reader.ReadCount(); left > 0; --left) {
            reader.ReadString();
            ReadColors(reader);
        }
    }
}

void AvatarFaceDecalContainerDataEntity::OnDestroy() {
    _DecalData = nullptr;
    _TemplateDataEntity = nullptr;
    AvatarAccessoryDataEntityBase::OnDestroy();
}

} // namespace ADE

AvatarFaceDecalContainerData::AvatarFaceDecalContainerData(
    const Ref<ADE::AvatarFaceDecalContainerDataEntity>& dataEntity)
    : RuntimeDataOf(dataEntity) {
    // A decal with no layers counts as no decal.
    if (const auto decal = dataEntity->decalData(); decal && decal->Length() > 0)
        _DecalData = MakeDependency<AvatarFaceDecalData>(0, decal);
}

std::vector<Color32> AvatarFaceDecalContainerData::skuColorValue() const {
    return _SKUColorValue.empty() ? FromEntity(&ADE::AvatarFaceDecalContainerDataEntity::combineColors)
                                  : _SKUColorValue;
}

void AvatarFaceDecalContainerData::OnDestroy() {
    RuntimeDataOf::OnDestroy();
    _DecalData = nullptr;
}
