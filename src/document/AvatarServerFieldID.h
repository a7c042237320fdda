/*
 * Numbers the fields of an avatar as the server stores them, so each value is part of a stored
 * format and must keep its meaning. Single fields fill 0 to 12, 158, 159, 205 and 206; the slots
 * fill 13 to 157 and 160 to 204, five numbers to a slot. Code can therefore hold a slot's first
 * field and reach the other four through operator+, without naming them.
 */
#pragma once

#include <cstdint>

/// The numbers under which the avatar server keeps an avatar's fields. A wearable slot has five in a row.
enum class AvatarServerFieldID : std::int32_t {
    // None and ClothesSuit share -1 and compare equal, so a value alone can't tell "no field" from
    // "the suit", and a switch can't have a case for both.
    None = -1,
    /// Stands for the suit, which is spread over the slots' fields.
    ClothesSuit = -1,

    // The names below count up from here to HeadGlossTex at 12. HairId is set to 13 by hand, so a
    // name added in between would not shift the slots but silently share a number with HairId.
    PrimaryData = 0,
    LogicData,
    BodilyFormParam,
    HeadMeshData,
    HeadImage,
    HeadTexOriginal,
    HeadTexCurrent,
    // Keeps its place at 7 although obsolete: without it BodyTexCurrent and the four names after
    // it would each move down by one.
    BodyTexOriginal_Obsolete,
    BodyTexCurrent,
    HeadSpecTex,
    HeadNormalTex,
    HeadGMSATex,
    HeadGlossTex,

    // clang-format off
    HairId = 13, HairStamp, HairAppItemData, HairExtraDocData, HairExtraFileData,
    // The order within a slot is the same throughout: id, stamp, app item data, extra doc data,
    // extra file data, at offsets 0 to 4. For example LipId + 2 is 20, which is LipAppItemData.
    LipId = 18, LipStamp, LipAppItemData, LipExtraDocData, LipExtraFileData,
    NailId = 23, NailStamp, NailAppItemData, NailExtraDocData, NailExtraFileData,
    EyeId = 28, EyeStamp, EyeAppItemData, EyeExtraDocData, EyeExtraFileData,
    ClothLayer0Id = 33, ClothLayer0Stamp, ClothLayer0AppItemData, ClothLayer0ExtraDocData, ClothLayer0ExtraFileData,
    ClothLayer1Id = 38, ClothLayer1Stamp, ClothLayer1AppItemData, ClothLayer1ExtraDocData, ClothLayer1ExtraFileData,
    ClothLayer2Id = 43, ClothLayer2Stamp, ClothLayer2AppItemData, ClothLayer2ExtraDocData, ClothLayer2ExtraFileData,
    ClothLayer3Id = 48, ClothLayer3Stamp, ClothLayer3AppItemData, ClothLayer3ExtraDocData, ClothLayer3ExtraFileData,
    ClothLayer4Id = 53, ClothLayer4Stamp, ClothLayer4AppItemData, ClothLayer4ExtraDocData, ClothLayer4ExtraFileData,
    ClothLayer5Id = 58, ClothLayer5Stamp, ClothLayer5AppItemData, ClothLayer5ExtraDocData, ClothLayer5ExtraFileData,
    SockId = 63, SockStamp, SockAppItemData, SockExtraDocData, SockExtraFileData,
    ShoeId = 68, ShoeStamp, ShoeAppItemData, ShoeExtraDocData, ShoeExtraFileData,
    HatId = 73, HatStamp, HatAppItemData, HatExtraDocData, HatExtraFileData,
    GlassesId = 78, GlassesStamp, GlassesAppItemData, GlassesExtraDocData, GlassesExtraFileData,
    NecklaceId = 83, NecklaceStamp, NecklaceAppItemData, NecklaceExtraDocData, NecklaceExtraFileData,
    LeftEarringId = 88, LeftEarringStamp, LeftEarringAppItemData, LeftEarringExtraDocData, LeftEarringExtraFileData,
    RightEarringId = 93, RightEarringStamp, RightEarringAppItemData, RightEarringExtraDocData, RightEarringExtraFileData,
    Ring1Id = 98, Ring1Stamp, Ring1AppItemData, Ring1ExtraDocData, Ring1ExtraFileData,
    Ring2Id = 103, Ring2Stamp, Ring2AppItemData, Ring2ExtraDocData, Ring2ExtraFileData,
    Ring3Id = 108, Ring3Stamp, Ring3AppItemData, Ring3ExtraDocData, Ring3ExtraFileData,
    Ring4Id = 113, Ring4Stamp, Ring4AppItemData, Ring4ExtraDocData, Ring4ExtraFileData,
    Ring5Id = 118, Ring5Stamp, Ring5AppItemData, Ring5ExtraDocData, Ring5ExtraFileData,
    Ring6Id = 123, Ring6Stamp, Ring6AppItemData, Ring6ExtraDocData, Ring6ExtraFileData,
    Ring7Id = 128, Ring7Stamp, Ring7AppItemData, Ring7ExtraDocData, Ring7ExtraFileData,
    Ring8Id = 133, Ring8Stamp, Ring8AppItemData, Ring8ExtraDocData, Ring8ExtraFileData,
    Ring9Id = 138, Ring9Stamp, Ring9AppItemData, Ring9ExtraDocData, Ring9ExtraFileData,
    Ring10Id = 143, Ring10Stamp, Ring10AppItemData, Ring10ExtraDocData, Ring10ExtraFileData,
    WatchId = 148, WatchStamp, WatchAppItemData, WatchExtraDocData, WatchExtraFileData,
    BraceletId = 153, BraceletStamp, BraceletAppItemData, BraceletExtraDocData, BraceletExtraFileData,

    // These two single fields interrupt the rows of five. The slot index (id - 13) / 5 holds up to
    // BraceletExtraFileData at 157, which gives 28; the make-up slots need a count of their own
    // from 160.
    EyelashMeshData = 158,
    BodySkinMaskTex = 159,

    FaceFoundationId = 160, FaceFoundationStamp, FaceFoundationAppItemData, FaceFoundationExtraDocData,
        FaceFoundationExtraFileData,
    EyeShadowId = 165, EyeShadowStamp, EyeShadowAppItemData, EyeShadowExtraDocData, EyeShadowExtraFileData,
    EyeLinerId = 170, EyeLinerStamp, EyeLinerAppItemData, EyeLinerExtraDocData, EyeLinerExtraFileData,
    EyeLashId = 175, EyeLashStamp, EyeLashAppItemData, EyeLashExtraDocData, EyeLashExtraFileData,
    CheekId = 180, CheekStamp, CheekAppItemData, CheekExtraDocData, CheekExtraFileData,
    FaceBrightId = 185, FaceBrightStamp, FaceBrightAppItemData, FaceBrightExtraDocData, FaceBrightExtraFileData,
    FaceDarkId = 190, FaceDarkStamp, FaceDarkAppItemData, FaceDarkExtraDocData, FaceDarkExtraFileData,
    EyeBrowId = 195, EyeBrowStamp, EyeBrowAppItemData, EyeBrowExtraDocData, EyeBrowExtraFileData,
    WholeFaceId = 200, WholeStamp, WholeAppItemData, WholeExtraDocData, WholeExtraFileData,
    // clang-format on

    DetectedFaceShape = 205,
    CachedHeadMeshData = 206,
    // One past the last field, and set by hand: a field added after CachedHeadMeshData needs this
    // raised as well.
    Num = 207,
};

/// The field `offset` places after `id`.
constexpr AvatarServerFieldID operator+(AvatarServerFieldID id, int offset) {
    // Nothing checks the range. HatId + 1 gives HatStamp, but HatId + 5 is already GlassesId, and
    // None + 1 is PrimaryData.
    return static_cast<AvatarServerFieldID>(static_cast<std::int32_t>(id) + offset);
}
