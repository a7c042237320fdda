/*
 * Gives a hair its mesh and skeleton, both kept on the native side, and caches one wrapper for
 * each. Assign passes the two handles over and then caches the very objects it was given. The
 * getters fill an empty cache from the native hair on first use, so both ways lead to the same two
 * fields.
 */
#include "document/entities/MeshHairDataEntity.h"

#include "document/entities/MeshDataEntity.h"
#include "document/entities/NativeExchange.h"
#include "document/entities/SkeletonDataEntity.h"

namespace ADE {
namespace {

// Caches a part only once it is found: while the native side returns null, the reference stays
// empty and the next call asks again.
template <class Entity>
const Ref<Entity>& WrapOnce(Ref<Entity>& cache, TessilHandle hair, TessilHandle (*getPart)(TessilHandle)) {
    if (!cache && hair) {
        if (const TessilHandle part = getPart(hair))
            cache = MakeRef<Entity>(part);
    }
    return cache;
}

} // namespace

MeshHairDataEntity::MeshHairDataEntity() : NativeDataEntity(ADE_MeshHairDataEntity_New(), "MeshHairDataEntity.New") {}

void MeshHairDataEntity::Assign(const Ref<MeshDataEntity>& baseMesh, const Ref<SkeletonDataEntity>& skeleton,
                                const HeadBinding& binding) {
    RequireAccepted(ADE_MeshHairDataEntity_Assign(nativeHandle(), baseMesh ? baseMesh->nativeHandle() : nullptr,
                                                  skeleton ? skeleton->nativeHandle() : nullptr,
                                                  binding.headVertexCount, NativeArray(binding.scalpPoints),
                                                  NativeArray(binding.hairlineWeights)),
                    "MeshHairDataEntity.Assign");
    // Comes after RequireAccepted, which throws on refusal, so that a refused Assign leaves the
    // cached parts as they were.
    m_baseMesh = baseMesh;
    m_skeleton = skeleton;
}

const Ref<MeshDataEntity>& MeshHairDataEntity::baseMeshData() {
    return WrapOnce(m_baseMesh, nativeHandle(), ADE_MeshHairDataEntity_GetBaseMeshData);
}

const Ref<SkeletonDataEntity>& MeshHairDataEntity::hairSkeletonData() {
    return WrapOnce(m_skeleton, nativeHandle(), ADE_MeshHairDataEntity_GetSkeletonData);
}

void MeshHairDataEntity::OnDestroy() {
    m_baseMesh = nullptr;
    m_skeleton = nullptr;
    NativeDataEntity::OnDestroy();
}

} // namespace ADE
