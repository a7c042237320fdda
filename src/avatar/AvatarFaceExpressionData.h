#pragma once

#include "document/entities/MeshDataEntity.h"

class VNAnimationClip;

namespace ADE {
class SkeletonDataEntity;
}

/// The settings asset for random facial expressions: for each layer of the face, the clips to pick from and how often.
struct AvatarFaceExpressionData {
    enum class ExpressionLayer { Base, Mouth, Eyelash, Eyeball, Ear, Nose, Num };
    enum class ExpressionLayerFlag { Base = 1, Mouth = 2, Eyelash = 4, Eyeball = 8, Ear = 16, Nose = 32 };

    struct Layer {
        std::vector<Ref<VNAnimationClip>> animations;
        /// For each clip, the layers that it moves and its share of the picks.
        std::vector<ExpressionLayerFlag> layerFlags;
        std::vector<int> animRatios;
        /// Seconds between two picks.
        float minInterval = 1;
        float maxInterval = 5;
    };

    ADE::MeshBoneData meshBoneData;
    Ref<ADE::SkeletonDataEntity> skeletonData;
    Layer base, eyelash, eyeball, mouth, ear;
    Layer nose{{}, {}, {}, 1, 10};
};
