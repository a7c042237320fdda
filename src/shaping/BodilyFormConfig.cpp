/*
 * Reads the body measurements from JSON and blends them for heights and weights between the listed
 * ones. loadConfig reads the main file, then the param files it names, and each of those that
 * parses becomes the BFCData of one height. lerpFromHeight blends two of these into one, and
 * lerpFromWeight does the same for two weight entries. The tables of member pointers steer the
 * parsing, and two of them the blending too, so a new scalar field must be listed there to take
 * part.
 */
#include "shaping/BodilyFormConfig.h"

#include "core/JsonValueUtil.h"
#include "core/Types.h"
#include "engine/platform/Resources.h"

#include <nlohmann/json.hpp>

#include <charconv>

using enum EBodilyFormAdjustType;
using JsonValueUtil::GetFloat, JsonValueUtil::GetInt;
using Config = BodilyFormConfig;

const std::array<Config::Parameter, 16> Config::kParameters = {{
    {EBFAT_HeadLength, "HeadLength"},
    {EBFAT_NeckCircumference, "NeckCircumference"},
    {EBFAT_SkullCircumference, "SkullCircumference"},
    {EBFAT_ShoulderWidth, "ShoulderWidth"},
    {EBFAT_ChestCircumference, "ChestCircumference"},
    {EBFAT_Bra, "Bra"},
    {EBFAT_WaistCircumference, "WaistCircumference"},
    {EBFAT_HipCircumference, "HipCircumference"},
    {EBFAT_ArmLength, "ArmLength"},
    {EBFAT_ArmCircumference, "ArmCircumference"},
    {EBFAT_LegLength, "LegLength"},
    {EBFAT_ThighCircumference, "ThighCircumference"},
    {EBFAT_ShankCircumference, "ShankCircumference"},
    {EBFAT_HandLength, "HandLength"},
    {EBFAT_Shoe, "Shoe"},
    {EBFAT_FootHeight, "FootHeight"},
}};

namespace {

// Must stay ascending, because braValue2Cup searches it by bisection; the index is the cup.
constexpr std::array kCupValues = {88, 109, 131, 152, 174, 195, 216};

constexpr std::pair<const char*, int Config::BFCItem::*> kItemFields[] = {
    {"default_value", &Config::BFCItem::m_default_value},   {"range_min", &Config::BFCItem::m_range_min},
    {"range_left", &Config::BFCItem::m_range_left},         {"range_right", &Config::BFCItem::m_range_right},
    {"range_max", &Config::BFCItem::m_range_max},           {"range_view_min", &Config::BFCItem::m_range_view_min},
    {"range_view_max", &Config::BFCItem::m_range_view_max},
};

// m_height is left out: it is an int, and lerpFromHeight sets it to the exact height asked for.
constexpr std::pair<const char*, float Config::Proportions::*> kProportionFields[] = {
    {"view_ratio", &Config::Proportions::m_view_ratio},   {"root_ratio", &Config::Proportions::m_root_ratio},
    {"head_height", &Config::Proportions::m_head_height}, {"leg_height", &Config::Proportions::m_leg_height},
    {"neck_height", &Config::Proportions::m_neck_height},
};

// The fallbacks add up to 1, so together they divide the whole height. They replace single missing
// keys; if the whole StandardData section is missing, the initializers of BFCStandardData stay in
// force.
constexpr struct {
    const char* key;
    float Config::BFCStandardData::*field;
    float fallback;
} kShares[] = {
    {"head_r", &Config::BFCStandardData::m_head_r, 0.1041f},
    {"neck_up_r", &Config::BFCStandardData::m_neck_up_r, 0.0162f},
    {"neck_r", &Config::BFCStandardData::m_neck_r, 0.0453f},
    {"neck_down_r", &Config::BFCStandardData::m_neck_down_r, 0.0285f},
    {"body_r", &Config::BFCStandardData::m_body_r, 0.28f},
    {"navel_r", &Config::BFCStandardData::m_navel_r, 0.0059f},
    {"leg_r", &Config::BFCStandardData::m_leg_r, 0.5141f},
    {"foot_r", &Config::BFCStandardData::m_foot_r, 0.0059f},
};

// The result of loadConfig is not looked at, so after a failed load instant still returns an
// object, with m_datas empty.
struct LoadedConfig {
    LoadedConfig() { m_inst.loadConfig("Config/bodily_form_config.json"); }
    Config m_inst;
};

// The cast cuts towards zero and does not round: halfway between 100 and 105 is 102.5, which gives
// 102.
int LerpTruncated(int l, int r, float t) {
    return static_cast<int>(engine::Lerp(static_cast<float>(l), static_cast<float>(r), t));
}

// 1625 between 1600 and 1700 gives 0.25. The two ends must differ, since their distance is the
// divisor, and a value outside them gives a result below 0 or above 1.
float Fraction(int l, int r, int value) {
    return static_cast<float>(value - l) / static_cast<float>(r - l);
}

void ReadProportions(const Json& object, const Config::Proportions& defaults, Config::Proportions& proportions) {
    proportions.m_height = GetInt(object, "height", defaults.m_height);
    for (const auto& [key, field] : kProportionFields)
        proportions.*field = GetFloat(object, key, defaults.*field);
}

Config::ByType<int> ReadMeasurements(const Json& object) {
    Config::ByType<int> values;
    // A missing key counts as 100, so the map gets an entry for every parameter.
    for (const Config::Parameter& parameter : Config::kParameters)
        values[parameter.type] = GetInt(object, parameter.key, 100);
    return values;
}

} // namespace

void Config::BFCItem::lerpFrom(const BFCItem& l, const BFCItem& r, float t) {
    for (const auto& [key, field] : kItemFields)
        this->*field = LerpTruncated(l.*field, r.*field, t);
}

void Config::BFCWeightData::lerpItems(const BFCWeightData& l, const BFCWeightData& r, float t) {
    // Because this clears first, neither l nor r may be this object.
    m_datas.clear();
    for (const auto& [type, item] : l.m_datas) {
        if (r.m_datas.contains(type))
            m_datas[type].lerpFrom(item, r.m_datas.at(type), t);
    }
}

void Config::BFCWeightData::lerpFromT(const BFCWeightData& l, const BFCWeightData& r, float t) {
    m_weight = LerpTruncated(l.m_weight, r.m_weight, t);
    lerpItems(l, r, t);
}

// Here t follows from the weights: 65 between 60 and 70 gives 0.5. m_weight becomes w itself, not
// a truncated blend.
void Config::BFCWeightData::lerpFromWeight(const BFCWeightData& l, const BFCWeightData& r, int w) {
    m_weight = w;
    lerpItems(l, r, Fraction(l.m_weight, r.m_weight, w));
}

void Config::BFCData::lerpFromHeight(const BFCData& l, const BFCData& r, int h) {
    const float t = Fraction(l.m_height, r.m_height, h);
    m_height = h;
    for (const auto& [key, field] : kProportionFields)
        this->*field = engine::Lerp(l.*field, r.*field, t);

    m_standard_datas.clear();
    for (const auto& [type, value] : l.m_standard_datas) {
        if (r.m_standard_datas.contains(type))
            m_standard_datas[type] = LerpTruncated(value, r.m_standard_datas.at(type), t);
    }

    m_weight_range.lerpFrom(l.m_weight_range, r.m_weight_range, t);
    // Entries are paired by index, so only as many as both sides have can be blended. With 5
    // against 4 the fifth is dropped, and the mismatch is logged below.
    m_weight_datas.assign(std::min(l.m_weight_datas.size(), r.m_weight_datas.size()), {});
    for (std::size_t i = 0; i < m_weight_datas.size(); ++i)
        m_weight_datas[i].lerpFromT(l.m_weight_datas[i], r.m_weight_datas[i], t);
    if (l.m_weight_datas.size() != r.m_weight_datas.size()) {
        Log::Error("Height lerp weight error: left({}:{}) right({}:{}) not matched", l.m_height,
                   l.m_weight_datas.size(), r.m_height, r.m_weight_datas.size());
    }
}

const Config& Config::instant() {
    return Global<LoadedConfig>().m_inst;
}

int Config::braCup2Value(int cup) {
    // An unknown cup, such as -1 or 7, falls back to the first value, 88.
    return kCupValues[cup >= 0 && cup < std::ssize(kCupValues) ? cup : 0];
}

int Config::braValue2Cup(int value) {
    // The cup is that of the highest value not above the given one: for 130 the search stops at
    // 131, index 2, which gives cup 1. Below 88 the index would be -1, so max lifts it to 0; from
    // 216 on the cup is 6.
    return std::max(0, static_cast<int>(std::ranges::upper_bound(kCupValues, value) - kCupValues.begin()) - 1);
}

int Config::shoeSize2Value(int size) {
    // Size 38 gives 240. The 64-bit product cannot overflow before the cast.
    return static_cast<int>(5 * std::int64_t{size} + 50);
}

bool Config::loadConfig(const std::string& fn) {
    const std::string text = engine::Resources::LoadText(fn).value_or("");
    if (text.empty()) {
        Log::Error("BodilyForm config file load faild");
        return false;
    }
    const Json config = JsonValueUtil::Parse(text);
    if (!config.is_object()) {
        Log::Error("BodilyForm config file content was bad");
        return false;
    }
    // The results are not combined: each parser logs its own flaws and the next one still runs, so
    // true means only that the main file held a JSON object.
    parseStandardData(config, m_standard_data);
    parseHeightData(config, m_height_item);
    parseWeightData(config, m_weight_item);
    parseDatas(config, m_datas);
    return true;
}

bool Config::parseStandardData(const Json& config, BFCStandardData& standard_data) {
    const Json& object = JsonValueUtil::GetDictionary(config, "StandardData");
    if (object.is_null()) {
        Log::Error("BodilyForm config content(StandardData) was bad");
        return false;
    }
    ReadProportions(object, {.m_height = 1700, .m_head_height = 238.4f, .m_leg_height = 873.4f, .m_neck_height = 79.9f},
                    standard_data);
    for (const auto& share : kShares)
        standard_data.*share.field = GetFloat(object, share.key, share.fallback);

    const Json& heels = JsonValueUtil::GetDictionary(object, "shoe_heel_height");
    for (const auto& heel : heels.items()) {
        const std::string& key = heel.key();
        int grade = 0;
        // JSON keys are strings, so the grade is parsed from the key. A key that does not start
        // with a number, or whose number does not fit an int, is logged and skipped.
        if (std::from_chars(key.data(), key.data() + key.size(), grade).ec == std::errc())
            standard_data.m_shoe_heel_heights[grade] = GetFloat(heels, key);
        else
            Log::Error("BodilyForm config item content({}) was bad", key);
    }
    standard_data.m_values = ReadMeasurements(object);
    return true;
}

bool Config::parseItemData(const Json& parent, const char* key, BFCItem& data) {
    const Json& object = JsonValueUtil::GetDictionary(parent, key);
    if (object.is_null()) {
        Log::Error("BodilyForm config item content({}) was bad", key);
        return false;
    }
    for (const auto& [name, field] : kItemFields)
        data.*field = GetInt(object, name);
    return true;
}

bool Config::parseItemDataIntoDictionary(const Json& parent, const char* key, EBodilyFormAdjustType t,
                                         ByType<BFCItem>& datas) {
    BFCItem item;
    // An item that fails to parse gets no entry, so lerpItems leaves its type out of a blend
    // instead of mixing in zeros.
    return parseItemData(parent, key, item) && datas.emplace(t, item).second;
}

bool Config::parseDatas(const Json& config, std::vector<BFCData>& datas) {
    const Json& files = JsonValueUtil::GetList(config, "ParamFile");
    if (files.is_null()) {
        Log::Error("BodilyForm config content(ParamFile) was bad");
        return false;
    }
    datas.clear();
    for (const Json& file : files) {
        BFCData data;
        // An entry that is no string is tried as a path in its JSON text, which then also names it
        // in the log. Files that fail are left out; the others keep the order of the list, which
        // therefore has to ascend by height.
        if (parseParamFile(file.is_string() ? file.get<std::string>() : file.dump(), data))
            datas.push_back(std::move(data));
    }
    if (datas.size() < files.size())
        Log::Error("BodilyForm config parse paramfiles count({},{})", datas.size(), files.size());
    return true;
}

bool Config::parseParamFile(const std::string& fn, BFCData& data) {
    const auto fail = [&](const char* problem) {
        Log::Error("BodilyForm config paramfile({}) {}", fn, problem);
        return false;
    };
    const std::optional<std::string> text = engine::Resources::LoadText(fn);
    if (!text)
        return fail("load faild");
    const Json object = JsonValueUtil::Parse(*text);
    if (!object.is_object())
        return fail("content was bad");

    ReadProportions(object, {}, data);
    data.m_standard_datas = ReadMeasurements(object);
    parseItemData(object, "WeightRange", data.m_weight_range);

    const Json& weights = JsonValueUtil::GetList(object, "Data");
    // data is already partly filled here, but parseDatas discards it on false.
    if (weights.is_null())
        return fail("content weight datas was empty");
    for (const Json& weight : weights) {
        // A bad entry costs only itself: fail logs it, its result is ignored, and the file still
        // counts as parsed.
        if (weight.is_object())
            parseParamFileWeightData(weight, data.m_weight_datas.emplace_back());
        else
            fail("content weight datas was bad");
    }
    return true;
}

bool Config::parseParamFileWeightData(const Json& config, BFCWeightData& data) {
    data.m_weight = GetInt(config, "weight");
    data.m_datas.clear();
    for (const Parameter& parameter : kParameters)
        parseItemDataIntoDictionary(config, parameter.key, parameter.type, data.m_datas);
    return true;
}
