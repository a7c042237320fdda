#pragma once

#include "avatar/AvatarTypes.h"
#include "core/Types.h"
#include "document/entities/AvatarAccessoryDataBase.h"

class AvatarClothesSuitInstance;
class AvatarData;
class AvatarEx;

namespace engine {
class Material;
class SkinnedMeshRenderer;
} // namespace engine

/// One slot of an avatar: its head, skin, hair, nails, clothes or decorations. It is built once, and destroyed by the
/// avatar's next rebuild at the latest. The avatar owns it through std::shared_ptr.
class AvatarPart : public std::enable_shared_from_this<AvatarPart> {
public:
    AvatarPart() = default;
    AvatarPart(const AvatarPart&) = delete;
    AvatarPart& operator=(const AvatarPart&) = delete;
    virtual ~AvatarPart() = default;

    virtual AvatarPartType partType() const { return AvatarPartType::Unknown; }
    /// Whether work is left after the build.
    virtual bool CheckPostBuildWork() { return false; }
    /// Overrides store the avatar first. What they throw fails the avatar's build.
    virtual void BuildMesh(const Handle<AvatarEx>& /*avatarEx*/, AvatarUseCase /*useCase*/) {}
    /// Releases the runtime data and destroys the managed objects. Overrides call it, and must cope with a build that
    /// failed half way.
    virtual void DestroyMesh();
    /// Every frame, once the skeleton is posed.
    virtual void LateUpdate() {}
    /// Also after every build.
    virtual void OnAnimationPauseChanged() {}

    const Handle<AvatarEx>& avatarEx() const { return _AvatarEx; }
    void setAvatarEx(const Handle<AvatarEx>& avatarEx) { _AvatarEx = avatarEx; }
    const Handle<engine::SkinnedMeshRenderer>& mainMeshRenderer() const { return _MainMeshRenderer; }

    /// A mesh or material that goes with the part, at the end of that frame.
    void AddManagedObject(const engine::AnyHandle& object) { _ManagedObjects.push_back(object); }
    void AddManagedObject(std::span<const Handle<engine::Material>> materials);
    /// Keeps a runtime reference on `data` for as long as the part is built.
    void AddRuntimeData(const Ref<AvatarAccessoryDataBase>& data) { _RuntimeDatas.emplace_back(data); }

protected:
    /// The avatar's; throws when it has none.
    AvatarData& avatarData() const;
    /// The suit whose clothes and decorations are shown: the replacement if there is one, else the worn one, or none.
    Ref<AvatarClothesSuitInstance> shownSuit() const { return ShownSuit(avatarData()); }
    static Ref<AvatarClothesSuitInstance> ShownSuit(const AvatarData& document);

    Handle<AvatarEx> _AvatarEx;
    Handle<engine::SkinnedMeshRenderer> _MainMeshRenderer;

private:
    std::vector<engine::AnyHandle> _ManagedObjects;
    std::vector<RuntimeRef<AvatarAccessoryDataBase>> _RuntimeDatas;
};
