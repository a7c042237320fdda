#pragma once

// How wearables and the slots of a suit are named. All of these values are stored in files or sent to servers.

#include <cstdint>

enum class AvatarModelCategory : std::uint32_t { ACC_Unknown, SortedCloth, Shoe, Ornament, Decoration, Num };

/// From the innermost layer to the outermost.
enum class AvatarModelSubCategory_SortedCloth : std::uint32_t {
    Bra = 0,
    Brief = 10,
    Underware = 20,
    Pants = 30,
    Dress = 40,
    Coat = 50,
};

/// The heel grade.
enum class AvatarModelSubCategory_Shoe : std::uint32_t { H0 = 0, H10 = 10, H100 = 100 };

enum class AvatarModelSubCategory_Ornament : std::uint32_t {
    Hair = 0,
    EyeBall = 10,
    Lip = 20,
    Nail = 30,
    FaceFoundation = 40,
    EyeShadow = 50,
    EyeLiner = 60,
    EyeLash = 70,
    Cheek = 80,
    FaceBright = 90,
    FaceDark = 100,
    EyeBrow = 110,
    WholeFace = 120,
};

enum class AvatarModelSubCategory_Decoration : std::uint32_t {
    Hat = 0,
    Glasses = 10,
    Necklace = 20,
    LeftEarring = 30,
    RightEarring = 40,
    Ring1 = 60,
    Ring2 = 70,
    Ring3 = 80,
    Ring4 = 90,
    Ring5 = 100,
    Ring6 = 110,
    Ring7 = 120,
    Ring8 = 130,
    Ring9 = 140,
    Ring10 = 150,
    Watch = 160,
    Bracelet = 170,
};

// The positions of the slots in a suit's three arrays.

struct ClothesSuitClothLayerIndex {
    enum Value : int { Bra, Brief, Underware, Pants, Dress, Coat, Num };
};

struct ClothesSuitOrnamentIndex {
    enum Value : int {
        Hair,
        Lip,
        EyeBall,
        Nail,
        FaceFoundation,
        EyeShadow,
        Eyeliner,
        EyeLash,
        Cheek,
        FaceBright,
        FaceDark,
        Eyebrow,
        WholeFace,
        /// Stored, but no product can be worn there.
        FaceFineHair,
        Num,
    };
};

struct ClothesSuitDecorationIndex {
    enum Value : int {
        Hat,
        Glasses,
        Necklace,
        LeftEarring,
        RightEarring,
        Ring1,
        Ring2,
        Ring3,
        Ring4,
        Ring5,
        Ring6,
        Ring7,
        Ring8,
        Ring9,
        Ring10,
        Watch,
        Bracelet,
        Num,
    };
};

/// What a resource file is to the closet item that names it.
enum class ResourceSlotInClosetItem : std::int32_t {
    None = -1,
    Base,
    Icon,
    Mesh,
    Skeleton,
    MaterialSet,
    ClothAnimationSet,
    AnimationSet,
    Texture,
    LightingData,
    SingleMaterial,
    SkinnedCloth,
    BlendShape,
    Num,
};

inline constexpr std::uint32_t kWearableKeysPerCategory = 1000;

/// The number that names a slot, and an entry of a product's conflict list. Takes enumerators or numbers.
template <class Category, class SubCategory>
constexpr std::uint32_t WearableKey(Category category, SubCategory subCategory) {
    return static_cast<std::uint32_t>(category) * kWearableKeysPerCategory + static_cast<std::uint32_t>(subCategory);
}

/// A conflict list that begins with this stands for every slot but the sock's.
inline constexpr std::uint32_t kAllClothesKey = 0xFFFFFFFF;
