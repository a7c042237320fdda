#pragma once

#include "tessil/data/BlendShapes.h"
#include "tessil/data/FaceData.h"
#include "tessil/data/Mesh.h"
#include "tessil/face/FaceAnalysis.h"
#include "tessil/face/FaceTextureBasis.h"
#include "tessil/gl/Pixels.h"

#include <glm/mat4x4.hpp>

namespace tessil {

/// An eye as the build has it: the eyeball, which the build keeps where the standard head has it, and the head's lid
/// opening round it.
struct EyeSocket {
    glm::vec3 centre{0.0f};         ///< The eyeball's centre, where its bone's bind pose has it, which it scales about.
    std::vector<glm::vec3> eyeball; ///< The eyeball's vertices, from the centre, at scale 1.
    std::vector<int32_t> opening;   ///< The head vertices on the edge of the lid opening.
    /// The head vertices next to the opening's edge: the lids' inner faces and the socket's lining, which the
    /// eyeball hides.
    std::vector<int32_t> beside;

    /// How far the eyeball reaches from its centre along the unit `direction` at scale 1: the furthest of its
    /// vertices along it. The eyeball is round, so that is about where its surface lies that way.
    float Reach(const glm::vec3& direction) const;
};

/// What a head is fitted to photographs with: the standard head in the layout that generation writes, and what
/// follows it. Read from the added archives, on any thread.
struct FaceModel {
    Mesh head;                    ///< The standard head; uvs[0] is the face texture's layout.
    Mesh lashes;                  ///< The standard eyelashes on that head.
    Mesh eyeballs;                ///< The standard eyeballs, bound to the bones that the build places them by.
    Pixels standardFace;          ///< The standard face's colour in uvs[0]'s layout, one Rgba32 level.
    MeshBlendShapeSet shapes;     ///< The face shapes that a fit mixes into the head.
    ControlVertexRegions regions; ///< The regions whose control vertices a fit moves, as the shaper bakes them.
    /// The head vertex at each landmark. For the jaw's (0 to 16), which lie on the outline of the face, it only tells
    /// where along the outline to look.
    std::array<int32_t, 68> points{};
    /// The head vertex at each point of a profile, in ProfilePoint's order.
    std::array<int32_t, static_cast<size_t>(ProfilePoint::Count)> profile{};
    std::vector<int32_t> seam; ///< The head vertices that the body's neck shares, which a fit never moves.
    /// The middle between the eyeballs' centres, which the build keeps where they are whatever the face: the point
    /// that a sitter turns about between the two photographs.
    glm::vec3 eyes{0.0f};
    /// The eye of landmarks 36 to 41, on the head's right, then that of 42 to 47.
    std::array<EyeSocket, 2> sockets;
    FaceTextureBasisOnce textureBasis;

    /// Throws when an archive lacks any of it.
    static FaceModel Load();
};

/// A pinhole camera that took a photograph: from the head's model space, in metres, to pixels from the picture's
/// top left corner.
struct PhotoCamera {
    /// Model space to the camera's, which looks down its -z with +y up and +x to the picture's right. As in the
    /// renderer's view, that holds a mirror: the model's space is left-handed, the camera's right-handed.
    glm::mat4 view{1.0f};
    float focal = 0;        ///< In pixels.
    glm::vec2 centre{0.0f}; ///< The principal point, in pixels.

    /// The point in the camera's space: the sums of `view * glm::vec4(point, 1)` in the same order, so to the bit the
    /// same, without the fourth row.
    glm::vec3 ToCamera(const glm::vec3& point) const {
        const auto axis = [&](glm::length_t i) {
            return (view[0][i] * point.x + view[1][i] * point.y) + (view[2][i] * point.z + view[3][i]);
        };
        return {axis(0), axis(1), axis(2)};
    }
    /// In pixels, from a point in the camera's space.
    FacePoint FromCamera(const glm::vec3& p) const {
        return {centre.x + focal * p.x / -p.z, centre.y - focal * p.y / -p.z};
    }
    FacePoint Project(const glm::vec3& point) const { return FromCamera(ToCamera(point)); }
};

/// The head made to look like the photographs, and the cameras it was seen through.
struct FittedHead {
    MeshDiff head;   ///< Positions, normals and tangents of the fitted head, in FaceModel::head's order.
    MeshDiff lashes; ///< The lashes on the fitted lids.
    /// The head where the photographs show it, in FaceModel::head's order: `head` before its eye sockets go back to
    /// where the build puts the eyeballs. The face texture is taken through it, so that the photographs' lids land on
    /// the lids wherever they go. Empty: `head` itself.
    std::vector<glm::vec3> photographed;
    /// The lashes on `photographed`'s lids, in FaceModel::lashes' order: in the photographs they hide the lids behind
    /// them. Empty when the model has no lashes.
    std::vector<glm::vec3> photographedLashes;
    float pupilDistance = 0;
    float eyeballScale = 1;
    PhotoCamera front;
    PhotoCamera side;
};

/// Any thread. Both results must be Ok.
FittedHead FitHead(const FaceModel& model, const FrontResult& front, const SideResult& side);

} // namespace tessil
