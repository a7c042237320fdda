/*
 * Stores each value before handing it to the material, so value() answers from the stored copy and
 * never reads the material.
 */
#include "states/tweens/MaterialVector4Tween.h"

#include "engine/graphics/Material.h"

void MaterialVector4Tween::setValue(const Vec4& value) {
    _CurVal = value;
    if (targetMaterial)
        targetMaterial->SetVector(attributeName, value);
}
