/*
 * Turns a shop message into a SKU record, works out which slots it claims, parses its colour text
 * and stores it in a versioned binary form. Conflict keys are completed when a message is
 * converted; a record from a file keeps the keys it stored, and claimedTypes works them out if
 * there are none. WriteTo writes the newest layout only, so a new field needs a version test at
 * the same place in ReadFrom.
 */
#include "wardrobe/Sku.h"

#include "document/WearableTypes.h"
#include "io/ABinaryReader.h"
#include "io/ABinaryWriter.h"
#include "net/schema/ECDef.h"
#include "wardrobe/ECClosetHelper.h"

#include <algorithm>
#include <charconv>

namespace AShop {
namespace {

using Ornament = AvatarModelSubCategory_Ornament;

/// Files have had record versions since their own version 12.
constexpr std::uint32_t kRecordVersion = 2;

constexpr std::uint32_t OrnamentKey(Ornament ornament) {
    return WearableKey(AvatarModelCategory::Ornament, ornament);
}

/// A whole-face make-up and the single ones displace each other; only the lips go with either.
std::vector<std::uint32_t> DisplacedByMakeUp(std::uint32_t subCategory) {
    if (static_cast<Ornament>(subCategory) != Ornament::WholeFace)
        return {OrnamentKey(Ornament::WholeFace)};
    return {OrnamentKey(Ornament::FaceFoundation), OrnamentKey(Ornament::EyeShadow), OrnamentKey(Ornament::EyeLiner),
            OrnamentKey(Ornament::EyeLash),        OrnamentKey(Ornament::Cheek),     OrnamentKey(Ornament::FaceBright),
            OrnamentKey(Ornament::FaceDark),       OrnamentKey(Ornament::EyeBrow)};
}

// Given keys are kept in their order, and each component's own slot is appended unless it is there
// already. With no keys, a lone EyeShadow make-up yields WholeFace and EyeShadow, whereas several
// components yield just their own slots.
std::vector<std::uint32_t> CompleteConflictTypes(std::vector<std::uint32_t> keys,
                                                 std::span<const SkuComponent> components) {
    if (keys.empty() && components.size() == 1 && components.front().isMakeUp())
        keys = DisplacedByMakeUp(components.front().subCategory);
    for (const SkuComponent& component : components) {
        const std::uint32_t key = WearableKey(component.category, component.subCategory);
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    return keys;
}

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kBlanks = " \t\n\v\f\r";

/// Cuts the leading run of `characters` off `text`.
std::string_view Take(std::string_view& text, std::string_view characters) {
    // If every character matches, the search gives npos and substr takes the whole text.
    const std::string_view run = text.substr(0, text.find_first_not_of(characters));
    text.remove_prefix(run.size());
    return run;
}

/// Empty when no digits follow the separator, of which the comma is optional.
std::string_view TakeNextNumber(std::string_view& text) {
    Take(text, kBlanks);
    // One comma at most is skipped, so in "10,20,,40" blue is empty and 40 becomes alpha.
    if (text.starts_with(','))
        text.remove_prefix(1);
    Take(text, kBlanks);
    return Take(text, kDigits);
}

/// The colour with which `text` begins. It takes two numbers; a lone one gives up its last digit as the second.
std::optional<Color32> ParseColorElements(std::string_view text) {
    Take(text, kBlanks);
    std::array<std::string_view, 4> elements{Take(text, kDigits)};
    std::string_view rest = text;
    elements[1] = TakeNextNumber(rest);
    // "128" is split into "12" and "8", while a single digit leaves the first element empty and so
    // gives no colour. The rest goes back to just after the digits, because the failed try may
    // have consumed a comma: in "128,,64" blue stays missing and 64 is alpha.
    if (elements[1].empty() && !elements[0].empty()) {
        elements[1] = elements[0].substr(elements[0].size() - 1);
        elements[0].remove_suffix(1);
        rest = text;
    }
    if (elements[0].empty())
        return std::nullopt;
    elements[2] = TakeNextNumber(rest);
    elements[3] = TakeNextNumber(rest);

    Color32 color{0, 0, 0, 255};
    // from_chars leaves its target alone for an empty range or a number that does not fit, which
    // keeps the defaults: "300,20" gives 0,20,0,255.
    for (int i = 0; i < 4; ++i)
        std::from_chars(elements[i].data(), elements[i].data() + elements[i].size(), color[i]);
    return color;
}

} // namespace

Sku::Sku(const com::corvantad::qn::SKU& message)
    : skuId(message.SkuId()), iconId(message.IconId()), changeSfx(message.ChangeSfx()), colorKey(message.ColorKey()),
      colorValue(message.ColorValue()),
      tags(message.TagsCount() > 0 ? message.TagsList().ToVector() : ECClosetHelper::GetDefaultProductTags(message)) {
    for (const auto& source : message.ComponentsList()) {
        SkuComponent& component = components.emplace_back();
        component.category = source.Category();
        component.subCategory = source.SubCategory();
        component.skinOverlayMask = source.SkinOverlayMask();
    }
    // Needs the components filled in above, whose slots it adds to the message's keys.
    conflictTypes = CompleteConflictTypes(message.ConflictTypesList().ToVector(), components);
}

std::vector<Color32> Sku::ParseColorValue(std::string_view text) {
    std::vector<Color32> colors;
    const bool isList = text.find('(') != std::string_view::npos;
    const std::string_view starts = isList ? "(" : kDigits;
    // With a parenthesis anywhere in the text, each "(" starts a try and failures are skipped.
    // Without one, tries go on from digit to digit until the first colour: "7;10,20" fails at 7
    // and then gives 10,20,0,255.
    for (std::size_t at = text.find_first_of(starts); at != std::string_view::npos && (isList || colors.empty());
         at = text.find_first_of(starts, at + 1)) {
        if (const std::optional<Color32> color = ParseColorElements(text.substr(isList ? at + 1 : at)))
            colors.push_back(*color);
    }
    return colors;
}

const SkuComponent* Sku::GetModelData(std::int32_t category, std::int32_t subCategory) const {
    const auto found = std::find_if(components.begin(), components.end(), [&](const SkuComponent& component) {
        // Compared by value whatever the signedness, so that a negative argument cannot match a
        // large unsigned number. The pointer returned is into components and holds only until
        // these change.
        return std::cmp_equal(component.category, category) && std::cmp_equal(component.subCategory, subCategory);
    });
    return found == components.end() ? nullptr : &*found;
}

std::vector<std::uint32_t> Sku::claimedTypes() const {
    return conflictTypes.empty() ? CompleteConflictTypes({}, components) : conflictTypes;
}

// A SKU with a Hair component alone, for example, returns the EyeBall and Nail keys.
std::vector<std::uint32_t> Sku::invalidConflictTypes() const {
    std::vector<std::uint32_t> keys;
    for (const Ornament ornament : {Ornament::Hair, Ornament::EyeBall, Ornament::Nail})
        if (!GetModelData(static_cast<std::int32_t>(AvatarModelCategory::Ornament),
                          static_cast<std::int32_t>(ornament)))
            keys.push_back(OrnamentKey(ornament));
    return keys;
}

void Sku::WriteTo(AIO::ABinaryWriter& writer) const {
    writer.Write(kRecordVersion);
    for (const std::string* text : {&skuId, &iconId, &url, &changeSfx, &colorKey, &colorValue})
        writer.Write(*text);
    writer.WritePrimitiveArray(conflictTypes);
    writer.WriteArray(tags);
    writer.WriteCount(components.size());
    for (const SkuComponent& component : components)
        component.WriteTo(writer);
}

void Sku::ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) {
    constexpr std::size_t kSmallestComponentSize = 28;

    const std::uint32_t version = header.ver;
    const auto readText = [&] { return version >= 9 ? reader.ReadString() : reader.ReadStringObsolete(); };
    // Files before version 12 count as record version 0, so their colour texts are not read.
    // Fields that a version lacks keep the value they had, so the record should be a fresh one.
    const std::uint32_t recordVersion = version >= 12 ? reader.ReadUInt32() : 0;
    skuId = readText();
    iconId = readText();
    url = readText();
    if (version >= 3)
        changeSfx = readText();
    if (recordVersion >= 2) {
        colorKey = readText();
        colorValue = readText();
    }
    if (version >= 10) {
        conflictTypes = reader.ReadUIntArray();
        tags = reader.ReadStringArray();
    }
    components.clear();
    for (std::size_t left = reader.ReadCount(kSmallestComponentSize); left > 0; --left)
        components.emplace_back().ReadFrom(reader, header);
}

} // namespace AShop
