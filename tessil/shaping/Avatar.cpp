/*
 * Fits a standard body mesh and a caller's lashes to a changed head shape. A bake makes a new mesh
 * and keeps a fit measured against the standard head; an update reuses that fit on a mesh already
 * made, so a bake has to come first. Fits are made again only when the heel grade or the revision
 * of the lashes differs. The functions at the end turn handles into objects and pass the work on
 * to the avatar.
 */
#include "tessil/api/assets.h"
#include "tessil/api/shaping.h"
#include "tessil/data/Exchange.h"
#include "tessil/shaping/HeadFits.h"
#include "tessil/texture/TextureFamily.h"

#include <optional>

namespace tessil {

namespace {

// Kinds of standard avatar data in the resource archives.
constexpr std::uint32_t kBodySkinMesh = 0;
constexpr std::uint32_t kHeadMesh = 6;

using MeshObject = DataObject<Mesh>;

Ptr<MeshObject> LoadStandardMesh(std::uint32_t kind, std::uint32_t heelGrade) {
    const TessilHandle handle =
        AModules_ResourceManager_LoadStandardAvatarMeshData(kind, static_cast<std::int32_t>(heelGrade));
    // The Ptr takes hold of the mesh before the handle's reference is released, and the check
    // comes last so that the handle is released when the cast fails too.
    Ptr<MeshObject> mesh = TryCast<MeshObject>(handle);
    Object_UnRef(handle);
    Require(bool(mesh), "No archive has the standard mesh.");
    return mesh;
}

void Refit(MeshObject& mesh, const HeadFit& fit, const MeshDiff& headShape) {
    MeshChannels fitted = fit.On(headShape);
    // Checked before the edit, so a mesh with another vertex count is left untouched.
    Require(fitted.vertexCount() == mesh.value().vertexCount(), "The mesh is not the one that was baked.");
    mesh.edit().channels = std::move(fitted);
}

class Avatar final : public Object {
public:
    Ptr<MeshObject> BakeBody(const MeshDiff& headShape, std::uint32_t heelGrade) {
        Ptr<MeshObject> body = LoadStandardMesh(kBodySkinMesh, heelGrade);
        if (!m_bodyFit || heelGrade != m_heelGrade) {
            m_bodyFit = HeadFit::Body(body->value(), standardHead());
            m_lastFitted = {};
        }
        // Stored only once the fit exists: if making it throws, the old fit and its grade still
        // match.
        m_heelGrade = heelGrade;
        RefitBody(*body, headShape);
        return body;
    }

    void RefitBody(MeshObject& body, const MeshDiff& headShape) {
        const HeadFit& fit = m_bodyFit.value();
        Require(body.value().vertexCount() == fit.vertexCount(), "The mesh is not the one that was baked.");
        // Worked out before the body is edited below. A body that has a new revision since the
        // last fit no longer holds that result.
        const bool holdsLastResult = m_lastFitted.get() == &body && body.revision() == m_lastFittedRevision;
        fit.Onto(headShape, body.edit().channels, holdsLastResult);
        // Holding a reference keeps this body alive, so no later one can take its address and pass
        // for it.
        m_lastFitted = &body;
        m_lastFittedRevision = body.revision();
    }

    /// The fit depends on the lashes alone, as the standard head is the same for the avatar's life, so a rebuild with
    /// the same lashes keeps it and only moves them onto the head.
    Ptr<MeshObject> BakeLashes(const MeshObject& source, const MeshDiff& headShape) {
        const bool kept = m_lashFit && m_lashSource == source.revision();
        std::optional<HeadFit> fit;
        if (!kept)
            fit = HeadFit::Lashes(source.value(), standardHead());
        Ptr<MeshObject> lashes = New<MeshObject>(source.value());
        // A new fit stays local until it has been used without a throw, so a failed bake leaves
        // the kept fit and its source revision as a pair.
        Refit(*lashes, kept ? *m_lashFit : *fit, headShape);
        if (!kept) {
            m_lashFit = std::move(fit);
            m_lashSource = source.revision();
        }
        return m_lashes = lashes;
    }

    void RefitLashes(const MeshDiff& headShape) const {
        // Throws before m_lashes is touched if no lashes have been baked.
        const HeadFit& fit = m_lashFit.value();
        Refit(*m_lashes, fit, headShape);
    }

    const Ptr<TextureFamily> textures = New<TextureFamily>();

private:
    const Mesh& standardHead() {
        // A failed load leaves m_head empty, so the next call tries again.
        if (!m_head)
            m_head = LoadStandardMesh(kHeadMesh, 0);
        return m_head->value();
    }

    Ptr<MeshObject> m_head;
    std::optional<HeadFit> m_bodyFit;
    std::uint32_t m_heelGrade = 0;
    /// The body that was fitted last, and its revision then.
    Ptr<MeshObject> m_lastFitted;
    std::uint64_t m_lastFittedRevision = 0;
    std::optional<HeadFit> m_lashFit;
    /// The revision of the lashes that `m_lashFit` was made for.
    std::uint64_t m_lashSource = 0;
    Ptr<MeshObject> m_lashes;
};

} // namespace

} // namespace tessil

using namespace tessil;

TessilHandle AModules_AvatarEx_New() {
    return Guard([] { return Share(New<Avatar>()); });
}

TessilHandle AModules_AvatarEx_GetTextureFamily(TessilHandle avatar) {
    return Guard([&] { return Share(Cast<Avatar>(avatar).textures); });
}

TessilHandle AModules_AvatarEx_BakeBodyMesh(TessilHandle avatar, TessilHandle headDiff, uint32_t heelGrade) {
    return Guard([&] { return Share(Cast<Avatar>(avatar).BakeBody(ValueOf<MeshDiff>(headDiff), heelGrade)); });
}

bool AModules_AvatarEx_UpdateBodyMeshWithHeadMesh(TessilHandle avatar, TessilHandle bodyMesh, TessilHandle headDiff) {
    return Attempt([&] { Cast<Avatar>(avatar).RefitBody(Cast<MeshObject>(bodyMesh), ValueOf<MeshDiff>(headDiff)); });
}

TessilHandle AModules_AvatarEx_BakeEyelashMesh(TessilHandle avatar, TessilHandle eyelashMesh, TessilHandle headDiff) {
    return Guard([&] {
        return Share(Cast<Avatar>(avatar).BakeLashes(Cast<MeshObject>(eyelashMesh), ValueOf<MeshDiff>(headDiff)));
    });
}

bool AModules_AvatarEx_UpdateEyelashMeshhWithHeadMesh(TessilHandle avatar, TessilHandle headDiff) {
    return Attempt([&] { Cast<Avatar>(avatar).RefitLashes(ValueOf<MeshDiff>(headDiff)); });
}
