#pragma once

#include "core/Json.h"
#include "shaping/AvatarBodilyFormParam.h"

#include <array>
#include <map>
#include <string>
#include <vector>

/// The standard body, and for a few heights the standard measurements with their ranges at a few weights. Lengths are
/// millimetres. Every flaw in the files is logged, and loading goes on.
class BodilyFormConfig {
public:
    template <class T>
    using ByType = std::map<EBodilyFormAdjustType, T>;

    struct Parameter {
        EBodilyFormAdjustType type;
        /// Its name in the files.
        const char* key;
    };
    /// The sixteen measurements, in the order in which they are read, stored and applied.
    static const std::array<Parameter, 16> kParameters;

    /// A default value with its ranges.
    struct BFCItem {
        int m_default_value = 0;
        int m_range_min = 0;
        int m_range_left = 0;
        int m_range_right = 0;
        int m_range_max = 0;
        int m_range_view_min = 0;
        int m_range_view_max = 0;

        void lerpFrom(const BFCItem& l, const BFCItem& r, float t);
    };

    /// The measurements at one weight. A blend keeps the types that both sides have.
    struct BFCWeightData {
        int m_weight = 0;
        ByType<BFCItem> m_datas;

        void lerpItems(const BFCWeightData& l, const BFCWeightData& r, float t);
        void lerpFromT(const BFCWeightData& l, const BFCWeightData& r, float t);
        void lerpFromWeight(const BFCWeightData& l, const BFCWeightData& r, int w);
    };

    /// The scalars that vary with the height.
    struct Proportions {
        int m_height = 0;
        float m_view_ratio = 1;
        float m_root_ratio = 1;
        float m_head_height = 0;
        float m_leg_height = 0;
        float m_neck_height = 0;
    };

    /// The body at one height.
    struct BFCData : Proportions {
        ByType<int> m_standard_datas;
        BFCItem m_weight_range;
        /// By ascending weight. Two heights are blended entry by entry.
        std::vector<BFCWeightData> m_weight_datas;

        void lerpFromHeight(const BFCData& l, const BFCData& r, int h);
    };

    /// The body that the skeleton was made for.
    struct BFCStandardData : Proportions {
        BFCStandardData() : Proportions{.m_head_height = 0.14f, .m_leg_height = 0.514f, .m_neck_height = 0.047f} {}

        // The shares of the height, from the top down.
        float m_head_r = 0.10411765f;
        float m_neck_up_r = 0.089999996f;
        float m_neck_r = 0.089999996f;
        float m_neck_down_r = 0.089999996f;
        float m_body_r = 0.28f;
        float m_navel_r = 0.0058823526f;
        float m_leg_r = 0.51411766f;
        float m_foot_r = 0.0058823526f;

        /// By heel grade.
        std::map<int, float> m_shoe_heel_heights;
        ByType<int> m_values;
    };

    /// Loaded on first use, and never again.
    static const BodilyFormConfig& instant();
    bool loadConfig(const std::string& fn);

    // The bra is stored as one of seven values and shown as a cup from 0 to 6; the shoe is stored as 5 x size + 50.
    static int braCup2Value(int cup);
    static int braValue2Cup(int value);
    static int braValueAdjust(int value) { return braCup2Value(braValue2Cup(value)); }
    static int shoeSize2Value(int size);
    static int shoeValue2Size(int value) { return value / 5 - 10; }
    static int shoeValueAdjust(int value) { return value / 10 * 10 + (value % 10 > 4 ? 5 : 0); }

    BFCItem m_height_item;
    BFCItem m_weight_item;
    /// By ascending height.
    std::vector<BFCData> m_datas;
    BFCStandardData m_standard_data;

private:
    static bool parseStandardData(const Json& config, BFCStandardData& standard_data);
    static bool parseHeightData(const Json& config, BFCItem& item) { return parseItemData(config, "HeightData", item); }
    static bool parseWeightData(const Json& config, BFCItem& item) { return parseItemData(config, "WeightData", item); }
    static bool parseDatas(const Json& config, std::vector<BFCData>& datas);
    static bool parseParamFile(const std::string& fn, BFCData& data);
    static bool parseParamFileWeightData(const Json& config, BFCWeightData& data);
    static bool parseItemData(const Json& parent, const char* key, BFCItem& data);
    static bool parseItemDataIntoDictionary(const Json& parent, const char* key, EBodilyFormAdjustType t,
                                            ByType<BFCItem>& datas);
};
