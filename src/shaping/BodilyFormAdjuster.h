#pragma once

#include "shaping/BodilyFormAdjusterAction.h"

#include <memory>
#include <optional>

/// Keeps one avatar's body-form record, interpolates the configuration for it and runs the bone actions. Callers see
/// the bra as a cup number and the shoe as a size. The bones move when the avatar's transform setter is next applied.
///
/// Call initAdjuster, then setParamHW or setParamAccomplished, then anything else.
class BodilyFormAdjuster {
public:
    struct ParamConfig {
        int rmin, rmax, rview_min, rview_max;
    };

    void initAdjuster(Handle<AvatarRig> main_avatar) { m_adjust_action.emplace(main_avatar); }

    /// Sets the height and the weight, clamped to that height's range, and resets every measurement to its default.
    void setParamHW(int h, int w);
    /// Copies a complete record, unclamped. Leaves the dirty flag alone.
    void setParamAccomplished(const AvatarBodilyFormParam& param);
    /// False when the record has no such measurement. The value is not checked against its range.
    bool setParamValue(EBodilyFormAdjustType t, int v);

    std::optional<int> getParamValue(EBodilyFormAdjustType t) const;
    std::optional<ParamConfig> getParamConfig(EBodilyFormAdjustType t) const;
    /// The height at which the avatar is shown, in millimetres.
    float getViewHeight() const;

    /// The record itself: a document that keeps it sees later changes.
    const std::shared_ptr<AvatarBodilyFormParam>& getBodilyFormParam() const { return m_param; }
    const BodilyFormAdjusterAction& getAdjustAction() const {
        return Require(m_adjust_action, "The body form's avatar");
    }

    bool isParamsSetted = false;
    bool isDirty = false;

private:
    AvatarBodilyFormParam& beginSet();
    std::optional<BodilyFormConfig::BFCData> makeLerpDatasHeight(int h);
    void makeLerpDatasWeight(const BodilyFormConfig::BFCData& atHeight, int w);
    BodilyFormAdjusterAction& action() { return m_adjust_action.value(); }
    BodilyFormAdjusterAction::Form form() const;

    std::shared_ptr<AvatarBodilyFormParam> m_param;
    BodilyFormLerpData m_lerp_data;
    std::optional<BodilyFormAdjusterAction> m_adjust_action;
};
