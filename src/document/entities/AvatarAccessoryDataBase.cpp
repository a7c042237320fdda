/*
 * Runs runtime data through its states: Deserialized, BuildingRuntimeData, FullyReady, and back to
 * Deserialized when it is cleared or its build fails. A build starts the object's own loads, then
 * builds the dependencies, then runs the queued callbacks. The first runtime reference on an
 * object puts one on each dependency, and losing the last takes it back and clears what was built.
 * Callbacks may re-enter or free the object, so several loops walk a copy or a list that was
 * swapped out.
 */
#include "document/entities/AvatarAccessoryDataBase.h"

#include "core/AsyncResultBox.h"
#include "core/WaitCounter.h"
#include "document/TextureFamily.h"
#include "document/entities/TextureDataEntity.h"
#include "io/Utility.h"
#include "ui/BootStringTable.h"
#include "ui/TipCriticalErrorWindow.h"

AvatarAccessoryDataBase::AvatarAccessoryDataBase(Ref<AvatarAccessoryDataEntityBase> dataEntity)
    : _DataEntityBase(std::move(dataEntity)) {}

Ref<AModules::TextureFamily> AvatarAccessoryDataBase::nativeTextureFamily() {
    if (!_NativeTextureFamily)
        _NativeTextureFamily = MakeRef<AModules::TextureFamily>();
    return _NativeTextureFamily;
}

// Passing none is allowed: the next nativeTextureFamily() then makes a fresh family.
void AvatarAccessoryDataBase::setNativeTextureFamily(Ref<AModules::TextureFamily> family) {
    _NativeTextureFamily = std::move(family);
}

void AvatarAccessoryDataBase::SetDeserializedState() {
    // Skipped in state None, so the call from a constructor does not reach the virtual
    // ClearRuntimeData.
    if (_State > State::Deserialized)
        ClearRuntimeData();
    SetState(State::Deserialized);
}

// Runtime references and dependencies

void AvatarAccessoryDataBase::AddRuntimeRefCount() {
    // Only the step from 0 to 1 does any work: three references on an owner still put just one on
    // each dependency.
    if (++_RuntimeRefCount != 1)
        return;
    m_self = ABase::Shared(this);
    Grab();
    for (const auto& [key, dependency] : _DependencyDatas)
        dependency->AddRuntimeRefCount();
}

void AvatarAccessoryDataBase::ReleaseRuntimeRefCount() {
    if (_RuntimeRefCount == 0 || --_RuntimeRefCount > 0)
        return;
    // Takes the place of the first runtime reference's grab, so that a throwing callback cannot leak it.
    const Ref<AvatarAccessoryDataBase> hold = std::exchange(m_self, nullptr);
    UnGrab();

    for (const auto& [key, dependency] : Dependencies(_DependencyDatas))
        dependency->ReleaseRuntimeRefCount();
    // A callback of a dependency may have taken the object into use again.
    if (!isRuntimeReferenced())
        ClearRuntimeData();
}

void AvatarAccessoryDataBase::AddDependencyData(std::int32_t key, const Ref<AvatarAccessoryDataBase>& data) {
    // Setting the same object again must change nothing, since removing it first could drop its
    // last runtime reference and clear it.
    if (const auto present = _DependencyDatas.find(key);
        present != _DependencyDatas.end() && present->second.get() == data.get())
        return;
    RemoveDependencyData(key);
    if (!data)
        return;

    _DependencyDatas[key] = data.shared();
    if (isRuntimeReferenced())
        data->AddRuntimeRefCount();
    // A FullyReady owner falls back, or its next build call would return early and leave the new
    // dependency unbuilt. What the owner has already loaded stays.
    if (data->state() == State::Deserialized && _State > State::Deserialized)
        _State = State::Deserialized;
}

void AvatarAccessoryDataBase::RemoveDependencyData(std::int32_t key) {
    // The extracted node keeps the dependency alive through the release, while callbacks already
    // see a map without it.
    const auto removed = _DependencyDatas.extract(key);
    if (removed && isRuntimeReferenced())
        removed.mapped()->ReleaseRuntimeRefCount();
}

void AvatarAccessoryDataBase::ClearDependencyDatas() {
    const Dependencies removed = std::exchange(_DependencyDatas, {});
    if (!isRuntimeReferenced())
        return;
    for (const auto& [key, dependency] : removed)
        dependency->ReleaseRuntimeRefCount();
}

// Building

void AvatarAccessoryDataBase::AsyncBuildRuntimeData(const ResultBoxPtr& resultBox, Action asyncCallback) {
    if (_State == State::FullyReady) {
        if (asyncCallback)
            asyncCallback();
        return;
    }
    // Must be read before the callback is moved away on the next line.
    const bool forceSync = !asyncCallback;
    AddBuildRuntimeDataCallback(std::move(asyncCallback));
    // During a build a further caller only queues its callback, so one build answers them all.
    if (_State != State::Deserialized)
        return;

    // Must come before BuildStep, which captures the build number that this raises. With the
    // number going from 4 to 5, a step wrapped earlier would carry 4 and be skipped.
    SetState(State::BuildingRuntimeData);
    BuildStep(resultBox, [this, resultBox, forceSync] {
        Action buildDependencies = BuildStep(
            resultBox, [this, resultBox, forceSync] { AsyncBuildDependencyDatasRuntimeData(resultBox, forceSync); });
        const auto ownLoads = std::make_shared<ABase::WaitCounter>();
        StartOwnLoads(ownLoads, resultBox, forceSync);
        ownLoads->WaitAll(std::move(buildDependencies));
    })();
}

void AvatarAccessoryDataBase::StartOwnLoads(const WaitCounterPtr&, const ResultBoxPtr&, bool) {}

void AvatarAccessoryDataBase::AsyncBuildDependencyDatasRuntimeData(const ResultBoxPtr& resultBox, bool forceSync) {
    Action finish = BuildStep(resultBox, [this, resultBox] { FinishBuild(resultBox); });
    const auto builds = std::make_shared<ABase::WaitCounter>();
    for (const auto& [key, dependency] : Dependencies(_DependencyDatas)) {
        if (forceSync) {
            dependency->AsyncBuildRuntimeData(resultBox, nullptr);
        } else {
            // Counted before the call, because a FullyReady dependency calls back within it. With
            // one ready and one loading the count goes 1, 0, 1; the 0 ends nothing, as `finish` is
            // handed over only after the loop.
            builds->AddWaitCount();
            dependency->AsyncBuildRuntimeData(resultBox, [builds] { builds->RemoveWaitCount(); });
        }
    }
    builds->WaitAll(std::move(finish));
}

Action AvatarAccessoryDataBase::BuildStep(const ResultBoxPtr& resultBox, Action step) {
    // Weak, because a dependency that never builds would otherwise keep its owner, and so itself, for ever.
    const std::weak_ptr<AvatarAccessoryDataBase> weakSelf = ABase::Shared(this);
    return [weakSelf, buildNumber = m_buildNumber, resultBox, step = std::move(step)] {
        const auto self = weakSelf.lock();
        // The state alone is not enough: if build 1 was cleared and build 2 is running, a late
        // step of build 1 finds BuildingRuntimeData and is stopped only by its number.
        if (!self || self->_State != State::BuildingRuntimeData || self->m_buildNumber != buildNumber)
            return;
        try {
            step();
        } catch (...) {
            self->FailBuild(resultBox, std::current_exception());
        }
    };
}

void AvatarAccessoryDataBase::FinishBuild(const ResultBoxPtr& resultBox) {
    for (const auto& [key, dependency] : _DependencyDatas) {
        // Dependencies call back after a failure too, so their errors have to be looked up here.
        if (dependency->m_buildError)
            return FailBuild(resultBox, dependency->m_buildError);
    }
    SetState(State::FullyReady);
}

void AvatarAccessoryDataBase::FailBuild(const ResultBoxPtr& resultBox, const std::exception_ptr& error) {
    // Set before the callbacks run, because an owner waiting on this object reads it from within
    // them.
    m_buildError = error;
    if (resultBox)
        resultBox->SetError(error, BootStringTable::Get("MemoryError"));
    else
        Log::Error("AvatarAccessoryDataBase.AsyncBuildRuntimeData desc:{}", engine::Describe(error).message);
    if (_State == State::BuildingRuntimeData) {
        // Changed before the callbacks run, so that one of them can start a new build.
        _State = State::Deserialized;
        RunBuildCallbacks();
    }
}

void AvatarAccessoryDataBase::SetState(State state) {
    _State = state;
    if (state == State::BuildingRuntimeData) {
        ++m_buildNumber;
        m_buildError = nullptr;
    } else if (state == State::FullyReady) {
        RunBuildCallbacks();
    }
}

void AvatarAccessoryDataBase::AddBuildRuntimeDataCallback(Action callback) {
    if (callback)
        _BuildRuntimeDataCallbacks.push_back(std::move(callback));
}

void AvatarAccessoryDataBase::RunBuildCallbacks() {
    // A callback may free this object, so nothing of it is touched once the list is taken.
    for (const Action& callback : std::exchange(_BuildRuntimeDataCallbacks, {})) {
        // Caught one by one, so that a callback that throws does not keep the later ones from
        // running.
        try {
            callback();
        } catch (...) {
            TipCriticalErrorWindow::ShowCurrentError("MemoryError", TipCriticalErrorWindow::ActionType::QuitApp);
        }
    }
}

void AvatarAccessoryDataBase::AsyncLoadTexture(const WaitCounterPtr& waitCounter, bool forceSync, std::int32_t slotKey,
                                               const Ref<ADE::TextureDataEntity>& textureDataEntity, Action onLoaded) {
    if (ABase::Utility::IsNullOrEmpty(textureDataEntity))
        return;
    const auto key = static_cast<std::uint32_t>(slotKey);
    // The count is given back even without a texture: a failed load skips `onLoaded` but does not
    // hold up the build.
    const auto finish = [waitCounter, onLoaded = std::move(onLoaded)](const Handle<engine::Texture>& texture) {
        if (texture && onLoaded)
            onLoaded();
        waitCounter->RemoveWaitCount();
    };
    // Taken before the load starts, since `finish` may run within the call. A forced load has
    // returned its count by the end of this method.
    waitCounter->AddWaitCount();
    if (forceSync)
        finish(nativeTextureFamily()->LoadNativeTexture(key, textureDataEntity));
    else
        nativeTextureFamily()->AsyncLoadNativeTexture(this, key, textureDataEntity, finish);
}

// Clearing

void AvatarAccessoryDataBase::ClearRuntimeData() {
    // Keeps the memory while callbacks drop their references. Unlike shared_from_this, this gives
    // an empty pointer instead of throwing when nothing shares the object.
    const auto memory = weak_from_this().lock();
    // Waiting callers are called back although nothing was built; an owner's wait count would
    // otherwise never be returned.
    if (_State == State::BuildingRuntimeData) {
        for (const Action& callback : std::exchange(_BuildRuntimeDataCallbacks, {}))
            callback();
    }
    // Reads the field, not nativeTextureFamily(), which would make a family just to clear it.
    if (const Ref<AModules::TextureFamily> family = _NativeTextureFamily)
        family->ClearTextures();
    if (_State > State::Deserialized)
        SetState(State::Deserialized);
}

void AvatarAccessoryDataBase::OnDestroy() {
    // First, so that releasing the dependencies cannot complete a build.
    _State = State::None;
    // Dropped without being run, unlike in ClearRuntimeData.
    _BuildRuntimeDataCallbacks.clear();
    ClearDependencyDatas();
    _NativeTextureFamily = nullptr;
    _DataEntityBase = nullptr;
    ObjectReference::OnDestroy();
}
