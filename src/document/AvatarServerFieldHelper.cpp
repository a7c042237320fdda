/*
 * Builds the table that describes the server's fields, and stores and reads the values received
 * for them. The table is made once from two constant lists: a single field gives one entry, a
 * wearable slot gives five with consecutive ids. Received values live in a separate table that the
 * caller owns. Both are indexed by field id, and the setters and getters for values go through the
 * same check of id and table size.
 */
#include "document/AvatarServerFieldHelper.h"

#include "io/DataChunk.h"

#include <utility>

// `storeKey` has been moved from by the time the file name is built, so the name uses the member.
// That relies on `storeKeyName` being declared before `cacheFileName`. "headImage" with "jpg"
// gives "headImage.jpg"; an empty extension gives an empty name.
AvatarServerFieldInfo::AvatarServerFieldInfo(AvatarServerFieldID id, ValueTypeEnum type, std::string storeKey,
                                             const std::string& extension)
    : fieldId(id), storeKeyName(std::move(storeKey)), valueType(type),
      cacheFileName(extension.empty() ? std::string() : storeKeyName + "." + extension) {}

namespace AvatarServerFieldHelper {
namespace {

using enum AvatarServerFieldID;

// Holds plain character pointers so that the list below can be `constexpr`; the strings are made
// when the table is built.
struct SingleField {
    AvatarServerFieldID id;
    const char* storeKey;
    // Without the dot. Empty means that the field gets no cache file name.
    const char* extension;
};

// For textures the extension decides more than the name: AvatarDataTexture2DFieldTrait encodes a
// ".jpg" field without alpha and others with it.
constexpr SingleField kSingleFields[] = {
    {PrimaryData, "primaryData", "obj"},
    {LogicData, "logicData", "obj"},
    {BodilyFormParam, "bodilyFormParam", "obj"},
    {HeadMeshData, "headMeshData", "obj"},
    {HeadImage, "headImage", "jpg"},
    {HeadTexOriginal, "headTexOriginal", "jpg"},
    {HeadTexCurrent, "headTexCurrent", "jpg"},
    {BodyTexCurrent, "bodyTexCurrent", "jpg"},
    {HeadSpecTex, "headSpecTex", "jpg"},
    {HeadNormalTex, "headNormalTex", "png"},
    {HeadGMSATex, "headGMSATex", "png"},
    {HeadGlossTex, "headGlossTex", "jpg"},
    {EyelashMeshData, "eyelashMeshData", "obj"},
    {BodySkinMaskTex, "bodySkinMaskTex", ""}, // Cached inside the suit's file.
    {DetectedFaceShape, "detectedFaceShape", "obj"},
    {CachedHeadMeshData, "cachedHeadMeshData", "obj"},
};

/// Each wearable slot's first field, and the stem of its store keys.
constexpr std::pair<AvatarServerFieldID, const char*> kSlots[] = {
    {HairId, "hair"},
    {LipId, "lip"},
    {NailId, "nail"},
    {EyeId, "eye"},
    {ClothLayer0Id, "clothLayer0"},
    {ClothLayer1Id, "clothLayer1"},
    {ClothLayer2Id, "clothLayer2"},
    {ClothLayer3Id, "clothLayer3"},
    {ClothLayer4Id, "clothLayer4"},
    {ClothLayer5Id, "clothLayer5"},
    {SockId, "sock"},
    {ShoeId, "shoe"},
    {HatId, "hat"},
    {GlassesId, "glasses"},
    {NecklaceId, "necklace"},
    {LeftEarringId, "leftEarring"},
    {RightEarringId, "rightEarring"},
    {Ring1Id, "ring1"},
    {Ring2Id, "ring2"},
    {Ring3Id, "ring3"},
    {Ring4Id, "ring4"},
    {Ring5Id, "ring5"},
    {Ring6Id, "ring6"},
    {Ring7Id, "ring7"},
    {Ring8Id, "ring8"},
    {Ring9Id, "ring9"},
    {Ring10Id, "ring10"},
    {WatchId, "watch"},
    {BraceletId, "bracelet"},
    {FaceFoundationId, "foundation"},
    {EyeShadowId, "eyeShadow"},
    {EyeLinerId, "eyeLiner"},
    {EyeLashId, "eyeLash"},
    {CheekId, "cheek"},
    {FaceBrightId, "faceBright"},
    {FaceDarkId, "faceDark"},
    {EyeBrowId, "eyeBrow"},
    {WholeFaceId, "wholeFace"},
};

// Checks nothing. Callers test the id first or index with `at`.
std::size_t IndexOf(AvatarServerFieldID id) {
    return static_cast<std::size_t>(id);
}

// `at` throws for an id outside the table instead of writing past its end. An id that is set twice
// silently keeps its later description.
void SetFieldInfo(FieldTable& table, AvatarServerFieldID id, ValueTypeEnum type, std::string storeKey,
                  const std::string& extension = {}) {
    table.at(IndexOf(id)).emplace(id, type, std::move(storeKey), extension);
}

// Relies on the enum giving a slot five consecutive ids in just this order. HairId with the stem
// "hair" becomes hairId, hairStamp, hairAppItemData, hairExtraDocData and hairExtraFileData. No
// extension is passed, so these fields have no cache file names.
void SetClothesSuitSlotField(FieldTable& table, AvatarServerFieldID first, const std::string& stem) {
    SetFieldInfo(table, first, ValueTypeEnum::String, stem + "Id");
    SetFieldInfo(table, first + 1, ValueTypeEnum::Integer, stem + "Stamp");
    SetFieldInfo(table, first + 2, ValueTypeEnum::Bytes, stem + "AppItemData");
    SetFieldInfo(table, first + 3, ValueTypeEnum::Bytes, stem + "ExtraDocData");
    SetFieldInfo(table, first + 4, ValueTypeEnum::Bytes, stem + "ExtraFileData");
}

FieldTable BuildTable() {
    // Entries start out empty, and an id that neither list covers stays so. That is why readers of
    // the table test the entry as well as the range.
    FieldTable table;
    for (const SingleField& field : kSingleFields)
        SetFieldInfo(table, field.id, ValueTypeEnum::Bytes, field.storeKey, field.extension);
    for (const auto& [first, stem] : kSlots)
        SetClothesSuitSlotField(table, first, stem);
    return table;
}

// The member pointer selects which value is set. `T` is deduced from both arguments, so the value
// must have exactly the member's type; hence the conversions in the callers.
template <class T>
bool Store(ValueTable& values, AvatarServerFieldID id, T AvatarServerFieldValueInfo::*member, T value) {
    if (!IsFieldEnumValid(values, id))
        return false;
    // `emplace` starts from a fresh value, which wipes the other members. Storing 0.5f over a
    // string leaves `sValue` empty and `fValue` at 0.5.
    values[IndexOf(id)].emplace().*member = std::move(value);
    return true;
}

// A bad id, a table that is too short and a field without a value all lead to the same empty
// value. Callers therefore cannot tell a missing number from a stored 0. The reference into the
// table holds only while that entry is left unchanged.
const AvatarServerFieldValueInfo& ValueOrEmpty(const ValueTable& values, AvatarServerFieldID id) {
    static const auto& kEmpty = *new AvatarServerFieldValueInfo;
    return IsFieldEnumValid(values, id) && values[IndexOf(id)] ? *values[IndexOf(id)] : kEmpty;
}

} // namespace

const FieldTable& allFieldInfo() {
    // A local static is initialized once, even when several threads arrive together. The table is
    // deliberately not freed, so pointers to its entries stay valid until the process ends.
    static const FieldTable& kTable = *new FieldTable(BuildTable());
    return kTable;
}

void InitializeFieldInfos() {
    allFieldInfo();
}

bool IsFieldEnumValid(AvatarServerFieldID id) {
    // Both ends are excluded: None and Num are markers, not fields.
    return id > None && id < Num;
}

bool IsFieldEnumValid(const ValueTable& values, AvatarServerFieldID id) {
    // The size test matters for a table made with fewer than kFieldCount entries; in an empty one
    // no id is valid.
    return IsFieldEnumValid(id) && IndexOf(id) < values.size();
}

std::string GetFieldKey(AvatarServerFieldID id) {
    if (!IsFieldEnumValid(id))
        return {};
    const std::optional<AvatarServerFieldInfo>& info = allFieldInfo()[IndexOf(id)];
    return info ? info->storeKeyName : std::string();
}

// Copies the viewed bytes, so the value does not depend on the sender's buffer.
bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, ByteView value) {
    return Store(values, id, &AvatarServerFieldValueInfo::bValue, Bytes(value.begin(), value.end()));
}

bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, std::string value) {
    return Store(values, id, &AvatarServerFieldValueInfo::sValue, std::move(value));
}

// Stored as signed with the same bits: 4294967295 is read back as -1.
bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, std::uint32_t value) {
    return Store(values, id, &AvatarServerFieldValueInfo::iValue, static_cast<std::int32_t>(value));
}

bool SetFieldValue(ValueTable& values, AvatarServerFieldID id, float value) {
    return Store(values, id, &AvatarServerFieldValueInfo::fValue, value);
}

// A byte value that was sent but is empty gives null too, just like a missing one. In a load,
// LoadStage1WorkThreadJob then falls back to the cached bytes.
Ref<AIO::DataChunk> GetFieldBytesValue(const ValueTable& values, AvatarServerFieldID id) {
    const Bytes& bytes = ValueOrEmpty(values, id).bValue;
    return bytes.empty() ? nullptr : MakeRef<AIO::DataChunk>(ByteView(bytes));
}

std::string GetFieldStringValue(const ValueTable& values, AvatarServerFieldID id) {
    return ValueOrEmpty(values, id).sValue;
}

std::int32_t GetFieldIntValue(const ValueTable& values, AvatarServerFieldID id) {
    return ValueOrEmpty(values, id).iValue;
}

} // namespace AvatarServerFieldHelper
