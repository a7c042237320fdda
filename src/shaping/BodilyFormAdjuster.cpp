/*
 * Turns a height, a weight and single measurements into a stored record and bone movements. A
 * height picks a blend of two table entries; that blend holds its own weight table, from which the
 * weight then picks the ranges and defaults. Both results stay in m_lerp_data, which later edits
 * of single measurements and the range queries read. The record holds stored values, and bra and
 * shoe are converted on the way in and out.
 */
#include "shaping/BodilyFormAdjuster.h"

using enum EBodilyFormAdjustType;
using Config = BodilyFormConfig;

namespace {

/// The entry of an ascending table at `at`: a blend of two neighbours, or the nearer end outside the table.
template <class Entry, class Key>
std::optional<Entry> Interpolate(const std::vector<Entry>& table, Key key,
                                 void (Entry::*blend)(const Entry&, const Entry&, int), int at) {
    if (table.empty())
        return std::nullopt;
    if (at < table.front().*key)
        return table.front();
    // The strict comparison gives table[i - 1] <= at < table[i], so the two keys differ even if
    // the table repeats one. With keys 160, 170 and 180, a key of 170 blends the last two entries,
    // while 180 skips the loop and returns the last.
    for (std::size_t i = 1; i < table.size() && at < table.back().*key; ++i) {
        if (at < table[i].*key) {
            Entry blended;
            (blended.*blend)(table[i - 1], table[i], at);
            return blended;
        }
    }
    return table.back();
}

template <class T>
void LogMissingTypes(const Config::ByType<T>& values, const char* where) {
    for (const Config::Parameter& parameter : Config::kParameters) {
        if (!values.contains(parameter.type))
            Log::Error("{} error: AdjustType(EBFAT_{}) not found, default value returned", where, parameter.key);
    }
}

// Undone by ToShown. The two must change together, or a value read back would differ from the one
// set.
int ToStored(EBodilyFormAdjustType t, int shown) {
    return t == EBFAT_Bra ? Config::braCup2Value(shown) : t == EBFAT_Shoe ? Config::shoeSize2Value(shown) : shown;
}

int ToShown(EBodilyFormAdjustType t, int stored) {
    return t == EBFAT_Bra ? Config::braValue2Cup(stored) : t == EBFAT_Shoe ? Config::shoeValue2Size(stored) : stored;
}

} // namespace

void BodilyFormAdjuster::setParamHW(int h, int w) {
    AvatarBodilyFormParam& record = beginSet();
    record.setHeightAndWeight(h, w);
    isDirty = true;
    // Without a table there are no defaults to reset to, and the bones stay as they are.
    const std::optional<Config::BFCData> atHeight = makeLerpDatasHeight(h);
    if (!atHeight)
        return;

    // The limits belong to the interpolated height, so the height comes first. With a range of 40
    // to 90, a weight of 120 is stored as 90, replacing the raw value written above. The height is
    // stored as given.
    const Config::BFCItem& range = atHeight->m_weight_range;
    w = w > range.m_range_max ? range.m_range_max : std::max(w, range.m_range_min);
    record.setWeight(w);
    makeLerpDatasWeight(*atHeight, w);

    // A type without a range gets no value here, so setParamValue returns false for it afterwards.
    record.m_values.clear();
    for (const Config::Parameter& parameter : Config::kParameters) {
        if (m_lerp_data.m_range_values.contains(parameter.type))
            record.m_values.emplace_back(parameter.type, m_lerp_data.m_range_values.at(parameter.type).m_default_value);
    }
    // Throws std::bad_optional_access if initAdjuster has not run; the record is already changed
    // by then.
    action().doActions(form());
}

void BodilyFormAdjuster::setParamAccomplished(const AvatarBodilyFormParam& param) {
    const auto [h, w] = param.getHeightAndWeight();
    AvatarBodilyFormParam& record = beginSet();
    record.setHeightAndWeight(h, w);
    record.m_values = param.m_values;
    // Without a height table the record is still copied, and just the bones stay as they were.
    if (const std::optional<Config::BFCData> atHeight = makeLerpDatasHeight(h)) {
        makeLerpDatasWeight(*atHeight, w);
        action().doActions(form());
    }
}

bool BodilyFormAdjuster::setParamValue(EBodilyFormAdjustType t, int v) {
    int* stored = m_param ? m_param->find(t) : nullptr;
    if (!stored)
        return false;
    *stored = ToStored(t, v);
    // Uses the standards and ranges left by the last change of height or weight.
    action().doAction(t, form());
    isDirty = true;
    return true;
}

std::optional<int> BodilyFormAdjuster::getParamValue(EBodilyFormAdjustType t) const {
    const int* stored = m_param ? m_param->find(t) : nullptr;
    return stored ? std::optional(ToShown(t, *stored)) : std::nullopt;
}

std::optional<BodilyFormAdjuster::ParamConfig> BodilyFormAdjuster::getParamConfig(EBodilyFormAdjustType t) const {
    const auto entry = m_lerp_data.m_range_values.find(t);
    if (entry == m_lerp_data.m_range_values.end())
        return std::nullopt;
    const Config::BFCItem& item = entry->second;
    return ParamConfig{ToShown(t, item.m_range_min), ToShown(t, item.m_range_max), ToShown(t, item.m_range_view_min),
                       ToShown(t, item.m_range_view_max)};
}

float BodilyFormAdjuster::getViewHeight() const {
    const Config::BFCStandardData& standard = Config::instant().m_standard_data;
    return BodyProportions::rootScale(m_lerp_data, standard) * static_cast<float>(standard.m_height);
}

// Creates the record once and then reuses the same object, which keeps pointers handed out by
// getBodilyFormParam current.
AvatarBodilyFormParam& BodilyFormAdjuster::beginSet() {
    if (!m_param)
        m_param = std::make_shared<AvatarBodilyFormParam>();
    isParamsSetted = true;
    return *m_param;
}

std::optional<Config::BFCData> BodilyFormAdjuster::makeLerpDatasHeight(int h) {
    std::optional<Config::BFCData> data =
        Interpolate(Config::instant().m_datas, &Config::BFCData::m_height, &Config::BFCData::lerpFromHeight, h);
    if (!data) {
        Log::Error("makeLerpDatasHeight error: no height({}) data matched", h);
        return std::nullopt;
    }
    // Copies just the proportions shared by both types; the weight and the ranges are filled by
    // makeLerpDatasWeight.
    static_cast<Config::Proportions&>(m_lerp_data) = *data;
    m_lerp_data.m_standard_datas = data->m_standard_datas;
    LogMissingTypes(m_lerp_data.m_standard_datas, "makeLerpDataStandard");
    return data;
}

void BodilyFormAdjuster::makeLerpDatasWeight(const Config::BFCData& atHeight, int w) {
    const std::optional<Config::BFCWeightData> data = Interpolate(
        atHeight.m_weight_datas, &Config::BFCWeightData::m_weight, &Config::BFCWeightData::lerpFromWeight, w);
    if (!data) {
        Log::Error("makeLerpDatasWeight error: no weight({}) data matched", w);
        return;
    }
    // Outside the table this is the weight of the nearer end, not w.
    m_lerp_data.m_weight = data->m_weight;
    m_lerp_data.m_weight_range_values = atHeight.m_weight_range;
    m_lerp_data.m_range_values = data->m_datas;
    LogMissingTypes(m_lerp_data.m_range_values, "peekLerpDataItem");
}

BodilyFormAdjusterAction::Form BodilyFormAdjuster::form() const {
    return {*m_param, m_lerp_data, Config::instant().m_standard_data};
}
