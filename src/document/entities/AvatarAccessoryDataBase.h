#pragma once

#include "document/entities/AvatarAccessoryDataEntityBase.h"

#include <map>

namespace AModules {
class TextureFamily;
}
namespace ADE {
class TextureDataEntity;
}

/// What the engine needs to show an entity: textures, materials, and the further runtime data it depends on.
///
/// The engine resources live while the object has runtime references. A texture load holds one too, so take your own
/// (a RuntimeRef) before building, or the end of the load throws the result away. Main thread only.
class AvatarAccessoryDataBase : public ABase::ObjectReference {
public:
    enum class State { None, Deserialized, BuildingRuntimeData, FullyReady };

    State state() const { return _State; }
    bool isRuntimeReferenced() const { return _RuntimeRefCount > 0; }

    /// Holds the object's textures; made on first use.
    virtual Ref<AModules::TextureFamily> nativeTextureFamily();
    virtual void setNativeTextureFamily(Ref<AModules::TextureFamily> family);

    /// Marks the data as present and unbuilt, clearing whatever was built.
    void SetDeserializedState();

    /// The first runtime reference holds the object and passes on to its dependencies; the last one clears it.
    void AddRuntimeRefCount();
    void ReleaseRuntimeRefCount();

    /// Builds and references `data` along with this object; none removes the key. The caller keeps holding `data`.
    void AddDependencyData(std::int32_t key, const Ref<AvatarAccessoryDataBase>& data);
    void RemoveDependencyData(std::int32_t key);

    /// Throws the engine resources away and keeps the entity. Overrides free their own, then call this.
    virtual void ClearRuntimeData();

    /// Calls back once the object and its dependencies are FullyReady, or when the build has failed (the object is then
    /// Deserialized again and the error is in `resultBox`) or was cleared. Without a callback it builds at once.
    virtual void AsyncBuildRuntimeData(const ResultBoxPtr& resultBox, Action asyncCallback = {});

protected:
    explicit AvatarAccessoryDataBase(Ref<AvatarAccessoryDataEntityBase> dataEntity = {});

    /// The object's own share of a build, which precedes that of its dependencies. A load that does not end within the
    /// call keeps a count on `waitCounter`; with `forceSync` there must be none.
    virtual void StartOwnLoads(const WaitCounterPtr& waitCounter, const ResultBoxPtr& resultBox, bool forceSync);

    /// FullyReady runs the queued callbacks.
    void SetState(State state);
    void AddBuildRuntimeDataCallback(Action callback);
    /// Builds the dependencies and then ends the build that is under way.
    void AsyncBuildDependencyDatasRuntimeData(const ResultBoxPtr& resultBox, bool forceSync);
    /// Loads a texture into the family under `slotKey`; an empty one is skipped. `onLoaded` runs if it loads.
    void AsyncLoadTexture(const WaitCounterPtr& waitCounter, bool forceSync, std::int32_t slotKey,
                          const Ref<ADE::TextureDataEntity>& textureDataEntity, Action onLoaded = {});

    /// New runtime data over `entity`, added as a dependency; none when there is no entity.
    template <class Data, class Entity>
    Ref<Data> MakeDependency(std::int32_t key, const Ref<Entity>& entity) {
        Ref<Data> data = entity ? MakeRef<Data>(entity) : nullptr;
        AddDependencyData(key, data);
        return data;
    }

    void OnDestroy() override;

private:
    using Dependencies = std::map<std::int32_t, std::shared_ptr<AvatarAccessoryDataBase>>;

    void ClearDependencyDatas();
    /// Wraps a later step of the current build: skipped when that build is over, failing it when the step throws.
    Action BuildStep(const ResultBoxPtr& resultBox, Action step);
    void FinishBuild(const ResultBoxPtr& resultBox);
    void FailBuild(const ResultBoxPtr& resultBox, const std::exception_ptr& error);
    void RunBuildCallbacks();

    Ref<AvatarAccessoryDataEntityBase> _DataEntityBase;
    int _RuntimeRefCount = 0;
    Dependencies _DependencyDatas;
    std::vector<Action> _BuildRuntimeDataCallbacks;
    State _State = State::None;
    Ref<AModules::TextureFamily> _NativeTextureFamily;

    /// Keeps the memory while there are runtime references.
    std::shared_ptr<AvatarAccessoryDataBase> m_self;
    /// Counts builds, so that a late step of an abandoned one cannot complete the next.
    std::uint32_t m_buildNumber = 0;
    /// Why the last build failed; owners fail with it.
    std::exception_ptr m_buildError;
};

/// Runtime data of one entity type. It starts out Deserialized.
template <class Entity>
class RuntimeDataOf : public AvatarAccessoryDataBase {
public:
    /// None once this object is destroyed.
    const Ref<Entity>& dataEntity() const { return _DataEntity; }

protected:
    explicit RuntimeDataOf(const Ref<Entity>& dataEntity)
        : AvatarAccessoryDataBase(dataEntity), _DataEntity(dataEntity) {
        SetDeserializedState();
    }

    /// A property of the entity; empty once this object is destroyed.
    template <class Member>
    auto FromEntity(Member member) const {
        using Value = std::remove_cvref_t<std::invoke_result_t<Member, Entity&>>;
        return _DataEntity ? Value(std::invoke(member, *_DataEntity)) : Value{};
    }

    void OnDestroy() override {
        AvatarAccessoryDataBase::OnDestroy();
        _DataEntity = nullptr;
    }

private:
    Ref<Entity> _DataEntity;
};

/// Holds one runtime reference. Assignment takes the new one before it gives the old one back.
template <class T>
class RuntimeRef {
public:
    RuntimeRef() = default;
    RuntimeRef(std::nullptr_t) {}
    RuntimeRef(Ref<T> data) : m_data(std::move(data)), m_base(m_data.get()) {
        if (m_base)
            m_base->AddRuntimeRefCount();
    }
    RuntimeRef(const RuntimeRef& other) : RuntimeRef(other.m_data) {}
    RuntimeRef(RuntimeRef&& other) noexcept
        : m_data(std::move(other.m_data)), m_base(std::exchange(other.m_base, nullptr)) {}
    RuntimeRef& operator=(RuntimeRef other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_base, other.m_base);
        return *this;
    }
    ~RuntimeRef() {
        // Clearing runs the callbacks of an unfinished build, which may throw.
        if (m_base)
            Log::Guard("RuntimeRef.Release", [this] { m_base->ReleaseRuntimeRefCount(); });
    }

    const Ref<T>& ref() const { return m_data; }
    T* get() const { return m_data.get(); }
    T* operator->() const { return &*m_data; }
    T& operator*() const { return *m_data; }
    explicit operator bool() const { return m_base != nullptr; }

private:
    Ref<T> m_data;
    AvatarAccessoryDataBase* m_base = nullptr;
};

namespace AvatarRuntimeResourcePool {

/// Destroys, at once, an engine object that runtime data made.
inline void Free(const engine::AnyHandle& object) {
    engine::DestroyImmediate(object);
}

} // namespace AvatarRuntimeResourcePool
