/*
 * Keeps one avatar's document: a native object, and wrappers around its parts that are made or
 * loaded when first asked for. A texture is looked for in memory, then in the local cache, and is
 * otherwise drawn by the native side. Setters for data that the native side shares store the
 * wrapper first and then pass on its native handle, which keeps both in step. OnDestroy gives the
 * parts back before it resets the native handle, and many methods test that handle so that they do
 * nothing afterwards.
 */
#include "document/AvatarData.h"

#include "avatar/AvatarHelper.h"
#include "document/AvatarDataCache.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/AvatarDataFieldTrait.h"
#include "document/TextureFamily.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/DetectedFaceShapeDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "document/entities/TextureDataEntity.h"
#include "engine/graphics/RenderTexture.h"
#include "io/Utility.h"
#include "shaping/AvatarFaceShape.h"
#include "tessil/api/document.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"
#include "wardrobe/AvatarClothesSuitInstance.h"

using AAsyncRequest::AsyncResultBox;
using engine::Texture;
using TextureIndex = AvatarData::TextureIndex;

namespace {

// Texture indices cross to the native side as plain numbers, so both enumerations must change
// together. This catches a difference in length, not in order.
static_assert(static_cast<int>(TextureIndex::Num) == TessilDocumentTexture_Count);

template <class Index>
constexpr std::uint32_t Number(Index index) {
    return static_cast<std::uint32_t>(index);
}

template <class T>
TessilHandle NativeHandleOf(const Ref<T>& object) {
    return object ? object->nativeHandle() : nullptr;
}

} // namespace

AvatarDataDirtyMember& AvatarData::dirtyMembers() {
    return Global<AvatarDataDirtyMember>();
}

void AvatarData::SaveDirtyFieldsToLocalCache(const std::string& roleId, const std::string& avatarId,
                                             const std::map<const AvatarDataFieldTrait*, Ref<AIO::DataChunk>>& fields) {
    std::string folder;
    try {
        folder = AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, true);
    } catch (...) {
        // A missing cache folder costs only the cached copy, so the failure is logged and not
        // passed on to the caller.
        Log::Error("The new avatar's fields are not cached: {}", engine::Describe().message);
        return;
    }
    // The file name is appended to the folder as it is, with no separator put between them. Fields
    // without bytes write no file.
    for (const auto& [trait, bytes] : fields) {
        if (!ABase::Utility::IsNullOrEmpty(bytes))
            bytes->SaveToFile(folder + trait->cacheFileName());
    }
}

AvatarData::AvatarData(std::string userId, std::string roleId, std::string avatarId)
    : _NativeHandle(ABase::NativeRef::Adopt(AModules_AvatarData_New(), "AvatarData.New")), _UserId(std::move(userId)),
      _RoleId(std::move(roleId)), _AvatarId(std::move(avatarId)) {
    _RefName = "AvatarData";
    SetDeserializedState();
}

AvatarData::~AvatarData() = default;

std::uint32_t AvatarData::runtimeFlags() const {
    // Once OnDestroy has reset the handle, the flags read as 0 and the setter drops what it is
    // given.
    return _NativeHandle ? AModules_AvatarData_GetRuntimeFlags(nativeHandle()) : 0;
}

void AvatarData::setRuntimeFlags(std::uint32_t flags) {
    if (_NativeHandle)
        AModules_AvatarData_SetRuntimeFlags(nativeHandle(), flags);
}

// Data objects

const Ref<ADE::AvatarPrimaryDataEntity>& AvatarData::primaryData() {
    if (!_PrimaryData && _NativeHandle) {
        // `held` owns the reference from the getter until the entity has been made around the
        // handle, and then releases it.
        const auto held = ABase::NativeRef::Adopt(AModules_AvatarData_GetPrimaryData(nativeHandle()));
        _PrimaryData = MakeRef<ADE::AvatarPrimaryDataEntity>(held.get());
    }
    return _PrimaryData;
}

void AvatarData::setPrimaryData(Ref<ADE::AvatarPrimaryDataEntity> data) {
    if (data == _PrimaryData)
        return;
    _PrimaryData = std::move(data);
    // Read from the member, because `data` was moved from above. An empty entity is passed on as a
    // null handle.
    AModules_AvatarData_SetPrimaryData(nativeHandle(), NativeHandleOf(_PrimaryData));
}

void AvatarData::setDetectedShapeDataEntity(Ref<ADE::DetectedFaceShapeDataEntity> entity) {
    if (entity == _DetectedShapeDataEntity)
        return;
    _DetectedShapeDataEntity = std::move(entity);
    AModules_AvatarData_SetDetectedFaceShapeData(nativeHandle(), NativeHandleOf(_DetectedShapeDataEntity));
}

// The result tells whether the slot changed, so that a caller makes its native call only for a
// different suit.
bool AvatarData::ReplaceSuit(Ref<AvatarClothesSuitInstance>& slot, std::int32_t key,
                             Ref<AvatarClothesSuitInstance> suit) {
    if (suit == slot)
        return false;
    // Held until it has lost its runtime reference.
    const Ref<AvatarClothesSuitInstance> previous = std::exchange(slot, std::move(suit));
    AddDependencyData(key, slot);
    return true;
}

void AvatarData::setClothesSuitInstance(Ref<AvatarClothesSuitInstance> suit) {
    if (ReplaceSuit(_ClothesSuitInstance, _FieldKey_SuitInstance, std::move(suit)))
        AModules_AvatarData_SetClothesSuitInstance(nativeHandle(), NativeHandleOf(_ClothesSuitInstance));
}

// The replacement is recorded as a dependency like the worn suit, but no native setter is called
// for it, so the result is not needed.
void AvatarData::setReplaceClothesSuitInstance(Ref<AvatarClothesSuitInstance> suit) {
    ReplaceSuit(_ReplaceSuitInstance, _FieldKey_ReplaceSuitInstance, std::move(suit));
}

AvatarModelSubCategory_Shoe AvatarData::heelHeightGrade() const {
    // The replacement suit takes precedence over the worn one; without either the grade is H0.
    const Ref<AvatarClothesSuitInstance>& suit = _ReplaceSuitInstance ? _ReplaceSuitInstance : _ClothesSuitInstance;
    return suit ? suit->heelHeightGrade() : AvatarModelSubCategory_Shoe::H0;
}

Ref<ADE::MeshDiffDataEntity> AvatarData::GetMeshDiffData(DiffMeshIndex index) {
    const auto self = ABase::Shared(this);
    // The checked access throws on a bad index even when nothing needs loading, which is why the
    // return below can use the unchecked one.
    if (!_MeshDiffDatas.at(Number(index)) && _NativeHandle) {
        const auto resultBox = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::QuitApp);
        // The loader is given the document, and the result is read back from the slot, which stays
        // empty when the load did not fill it.
        MeshDataFieldTraits(index).AsyncLoadFromCache(resultBox, *this);
        resultBox->CheckAndProcessError();
    }
    return _MeshDiffDatas[Number(index)];
}

void AvatarData::SetMeshDiffData(DiffMeshIndex index, Ref<ADE::MeshDiffDataEntity> diff) {
    _MeshDiffDatas.at(Number(index)) = std::move(diff);
}

void AvatarData::SetShapeData(ContentDataType dataType, std::uint32_t shapeIndex,
                              const Ref<AvatarAccessoryDataBase>& data) {
    auto& shapes = _ShapeContentData.at(Number(dataType));
    // The content table sets the length, so with four shape indices 0 to 3 are accepted and 4
    // throws in the line below.
    shapes.resize(AContent::LocalContentTable::shapeIndices(dataType).size());
    shapes.at(shapeIndex) = data;
}

Ref<AvatarAccessoryDataBase> AvatarData::GetShapeContentData(ContentDataType dataType, std::uint32_t shapeIndex) const {
    const std::uint32_t type = Number(dataType);
    // Unlike SetShapeData, a bad index gives an empty result here. That also covers a type whose
    // list has not been sized yet.
    if (type >= _ShapeContentData.size() || shapeIndex >= _ShapeContentData[type].size())
        return nullptr;
    return _ShapeContentData[type][shapeIndex].ref();
}

// Textures

Ref<AModules::TextureFamily> AvatarData::nativeTextureFamily() {
    if (!_NativeTextureFamily && _NativeHandle)
        _NativeTextureFamily = MakeRef<AModules::TextureFamily>(AModules_AvatarData_GetTextureFamily(nativeHandle()));
    return _NativeTextureFamily;
}

Handle<Texture> AvatarData::FindTexture(std::uint32_t key) const {
    // Reads the member and not nativeTextureFamily(), so a search never creates the family.
    return _NativeTextureFamily ? _NativeTextureFamily->GetNativeTexture(key) : nullptr;
}

Handle<Texture> AvatarData::MakeRenderTarget(std::uint32_t key, int size, const std::string& name) {
    const Ref<AModules::TextureFamily> family = nativeTextureFamily();
    return family ? family->MakeRenderTarget(name, key, size, size) : nullptr;
}

Handle<Texture> AvatarData::GetTexture(TextureIndex index) {
    // An error box on the way polls the host, which may release the document.
    const auto self = ABase::Shared(this);
    const std::uint32_t key = Number(index);
    // The loader leaves its texture in the family, hence the new search after it. BodyCurrentTex
    // skips the cache and goes straight to drawing. HeadOriginalTex can be loaded but not drawn,
    // so it comes back empty when the cache does not supply it.
    if (!FindTexture(key) && index != TextureIndex::BodyCurrentTex && _NativeHandle)
        TextureFieldTraits(index).AsyncLoadFromCache(nullptr, *this);
    if (!FindTexture(key))
        BuildNativeTexture(index);
    return FindTexture(key);
}

Handle<Texture> AvatarData::actualBodySkinMaskTex() {
    // With a replacement suit its mask is the answer, even an empty one; the fallback to the body
    // texture applies only without such a suit.
    if (_ReplaceSuitInstance)
        return _ReplaceSuitInstance->bodySkinMaskTex();
    const Handle<Texture> mask = _ClothesSuitInstance ? _ClothesSuitInstance->bodySkinMaskTex() : nullptr;
    return mask ? mask : bodyTexCurrent();
}

const std::string& AvatarData::GetTexturePartName(TextureIndex index) const {
    return _TextureNameInstancePart.at(Number(index));
}

Handle<Texture> AvatarData::LoadNativeTexture(TextureIndex index, const Ref<ADE::TextureDataEntity>& entity) {
    const Ref<AModules::TextureFamily> family = nativeTextureFamily();
    return family ? family->LoadNativeTexture(Number(index), entity) : nullptr;
}

void AvatarData::BuildNativeTexture(TextureIndex index) {
    // Nothing exists to draw the original from. This return also ends the recursion, since
    // GetTexture calls this method and this method calls GetTexture for the original.
    if (index == TextureIndex::HeadOriginalTex)
        return;
    const auto self = ABase::Shared(this);
    // Every other texture is drawn from this one, which may still lie in the cache.
    GetTexture(TextureIndex::HeadOriginalTex);

    const AvatarDataTexture2DFieldTrait& trait = TextureFieldTraits(index);
    const auto size =
        static_cast<int>(index == TextureIndex::BodyCurrentTex ? AvatarHelper::bodyRTSize : AvatarHelper::faceRTSize);
    // The native build is given only the key, so the target has to be in the family under that key
    // beforehand.
    if (!MakeRenderTarget(Number(index), size, trait.cacheFileName()))
        return;
    const std::string keptIn = AvatarHelper::GetAvatarFieldKeptFile(_RoleId, _AvatarId, trait.fieldId(), "");
    if (AModules_AvatarData_BuildTexture(nativeHandle(), Number(index), keptIn.empty() ? nullptr : keptIn.c_str())
            .texHandle == 0) {
        // Leaves before the texture is marked dirty, so a failed build is not recorded as a
        // change.
        TipCriticalErrorWindow::ShowMe(nullptr, BootStringTable::Get("MemoryError"),
                                       TipCriticalErrorWindow::ActionType::QuitApp);
        return;
    }
    // A trait with genRuntimely set keeps its texture out of the dirty record; the others count as
    // changed once they are drawn.
    if (!trait.genRuntimely)
        dirtyMembers().AddTexture(index);
}

Handle<Texture> AvatarData::BuildShapeTextureExcludeEyebrow(ShapeTextureIndex index, const Handle<Texture>& source) {
    Handle<Texture>& lastSource = _LastFoundationShapeTexs.at(Number(index));
    // Shape textures share the family with the document's own, in a range of keys that starts at
    // FirstShape: shape 2 is kept under FirstShape + 2.
    const std::uint32_t key = TessilDocumentTexture_FirstShape + Number(index);
    const engine::NativeTexture nativeSource = source->nativeTexture();
    // A built shape is reused only for the source it was made from. The search comes before that
    // comparison, so after ClearRuntimeData the shape is drawn anew even from the same source.
    if (const Handle<Texture> built = FindTexture(key)) {
        if (source == lastSource)
            return built;
        // A texture was found, so the family exists and needs no check. The old shape must go
        // before a new target takes its key.
        _NativeTextureFamily->RemoveNativeTexture(key);
    }
    const Handle<Texture> shape = MakeRenderTarget(key, AvatarHelper::faceRTSize, std::to_string(key));
    if (!shape)
        return nullptr;
    AModules_AvatarData_BuildShapeTextureExcludeEyebrow(nativeHandle(), key, nativeSource);
    // Remembered only after the build, so a missing target does not pass for a finished shape.
    lastSource = source;
    return shape;
}

Handle<Texture> AvatarData::UpdateEyelidRT(const Handle<Texture>& baseEyelidTex) {
    // The target takes its size from the first base texture and is then reused until
    // ClearRuntimeData or OnDestroy lets go of it.
    if (!_EyelidRT) {
        _EyelidRT = engine::Create<engine::RenderTexture>(
            engine::RenderTextureDesc{.width = baseEyelidTex->width(), .height = baseEyelidTex->height()});
    }
    AModules_AvatarData_UpdateEyelidRT(nativeHandle(), _EyelidRT->nativeTexture(), baseEyelidTex->nativeTexture());
    return _EyelidRT;
}

bool AvatarData::wearsEyebrowMakeUp() const {
    const auto wears = [this](ClothesSuitOrnamentIndex::Value slot) {
        const auto& item = _ClothesSuitInstance->ornamentRuntimeItems[slot];
        return item && item->data();
    };
    // The lambda dereferences the suit, so the test for one must stay first. An item for the whole
    // face makes the result false even when an eyebrow item is worn too.
    return _ClothesSuitInstance && !wears(ClothesSuitOrnamentIndex::WholeFace) &&
           wears(ClothesSuitOrnamentIndex::Eyebrow);
}

void AvatarData::UpdateSelfEyebrowVisibility() {
    // Needs the primary data, so this must not run after OnDestroy, when primaryData() is empty.
    const bool styled =
        primaryData()->faceShapeParamters()->GetByteParam(AModules::AvatarFaceShape::ParamKey_EyebrowType) != 0;
    const bool hidden = styled || wearsEyebrowMakeUp();
    _TextureNameInstancePart[Number(TextureIndex::HeadCurrentTex)] = hidden ? "noeyebrow" : "";

    constexpr std::uint32_t kHide = TessilDocumentFlag_HideEyebrow;
    const std::uint32_t flags = runtimeFlags();
    // Only the eyebrow bit changes and the others are carried over. If it is already set and the
    // eyebrow is to be hidden, `wanted` equals `flags` and the native call is left out.
    if (const std::uint32_t wanted = hidden ? flags | kHide : flags & ~kHide; wanted != flags)
        setRuntimeFlags(wanted);
}

// Clearing

void AvatarData::ClearRuntimeData() {
    if (_NativeTextureFamily)
        _NativeTextureFamily->ClearTextures();
    // Detach empties the member as it hands over the target, so UpdateEyelidRT makes a new one
    // when it is next called.
    engine::DestroyImmediate(_EyelidRT.Detach());
    AvatarAccessoryDataBase::ClearRuntimeData();
}

void AvatarData::OnDestroy() {
    // Stopped first, so that running work does not refill the slots emptied below.
    _AsyncWorkSet.StopAll();
    // Goes through the setters, so that the dependency entries are cleared as well and the native
    // document lets go of the worn suit.
    setClothesSuitInstance(nullptr);
    setReplaceClothesSuitInstance(nullptr);
    _MeshDiffDatas = {};
    _NativeTextureFamily = nullptr;
    _EyelidRT.Reset();
    // Taken out first: a release may run callbacks, which may look at the document.
    std::exchange(_ShapeContentData, {});
    setPrimaryData(nullptr);
    _BodilyFormParam = nullptr;
    setDetectedShapeDataEntity(nullptr);
    AvatarAccessoryDataBase::OnDestroy();
    // Comes last, because the setters above still pass this handle to the native side.
    _NativeHandle.Reset();
}
