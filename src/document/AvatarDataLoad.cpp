// How a document is filled from the server's message.

#include "core/MainThreadWork.h"
#include "core/ModuleShutdown.h"
#include "core/WaitCounter.h"
#include "document/AvatarDataFieldTrait.h"
#include "net/schema/AvatarDef.h"

namespace {

using AvatarServerFieldHelper::ValueTable;

// One main-thread step is charged the whole budget, which is what spreads the steps over separate
// frames.
constexpr int kMainStageWork = MainThreadWork::kHeavyWorkBudget;

// The table gets its full size first, because SetFieldValue refuses ids beyond the end. The lists
// are stored in the order below, and a later value replaces an earlier one: an id in both the
// string and the byte list keeps only its bytes.
ValueTable ValuesOf(const com::corvantad::qn::AvatarData& message) {
    ValueTable values(AvatarServerFieldHelper::kFieldCount);
    // The type of `pair.Value()` picks the SetFieldValue overload. The returned bool is dropped,
    // so an id that this program does not know is skipped and the rest of the message still loads.
    const auto store = [&](const auto& pairs) {
        for (const auto& pair : pairs)
            AvatarServerFieldHelper::SetFieldValue(values, static_cast<AvatarServerFieldID>(pair.Key()), pair.Value());
    };
    store(message.SPairList());
    store(message.IPairList());
    store(message.FPairList());
    store(message.BPairList());
    return values;
}

/// Returns in the first frame with heavy work to spare, or once the module shuts down.
engine::Task HeavyWorkFrame() {
    while (!ModuleShutdown::isShutdowning() && !MainThreadWork::CanDoMoreHeavyWork())
        co_await engine::NextFrame();
}

/// Takes the frame's heavy work; false once the module shuts down.
bool TakeHeavyWork() {
    // Asked again here because HeavyWorkFrame also returns on shutdown. A caller that gets false
    // must leave the document alone.
    if (ModuleShutdown::isShutdowning())
        return false;
    MainThreadWork::AddHeavyWork(kMainStageWork);
    return true;
}

// Turns an exception into a value, which can be carried from the worker to the main thread. A
// handler could not make that switch itself, as `co_await` is not allowed inside one.
template <class Stage>
std::exception_ptr ErrorOf(const Stage& stage) {
    try {
        stage();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// The parameters are taken by value because the routine outlives the call that starts it; the Ref
// keeps the document alive meanwhile. `completion` also runs after a failed stage or a shutdown,
// since the counter in SetAndCachePBDataAsync waits for every field that was started.
engine::Task AsyncCoroutineSetAndCachePBDataAync(Ref<AvatarData> document, ResultBoxPtr resultBox,
                                                 const AvatarDataFieldTrait* trait,
                                                 AvatarDataFieldTrait::LoadContext context, Action completion) {
    const auto record = [&](const std::exception_ptr& error) {
        if (error)
            resultBox->SetError(error,
                                "AsyncCoroutineSetAndCachePBDataAync PropertyName:" + trait->avatarDataPropertyName);
    };

    co_await engine::ToWorker();
    // The error is held until the routine is back on the main thread, so this routine does not
    // write to the shared result box from a worker.
    const std::exception_ptr parseError = ErrorOf([&] { trait->LoadStage1WorkThreadJob(context); });
    co_await engine::ToMain();
    record(parseError);

    // The second stage is tried even after an error in the first. If parsing failed, `param1` is
    // empty and nothing is applied; if only saving to the cache failed, the parsed object still
    // reaches the document.
    co_await HeavyWorkFrame();
    if (TakeHeavyWork())
        record(ErrorOf([&] { trait->LoadStage2MainThreadJob(*document, context); }));
    completion();
}

/// A file that fails is left to the document's own reading of its cache, which reports it.
engine::Task AsyncCoroutineReadCachedTexture(Ref<AvatarData> document, const AvatarDataTexture2DFieldTrait* trait,
                                             std::string path, Action completion) {
    co_await engine::ToWorker();
    Ref<ADE::TextureDataEntity> entity;
    try {
        entity = trait->DecodeCacheFile(path);
    } catch (...) {
        entity = nullptr;
    }
    co_await engine::ToMain();

    // Only a decoded texture waits for a frame and uses up its budget. With a missing or damaged
    // file the routine goes straight to `completion`.
    if (entity) {
        co_await HeavyWorkFrame();
        if (TakeHeavyWork())
            document->LoadNativeTexture(trait->textureIndex, entity);
    }
    completion();
}

/// Each texture in a frame of its own, then the frame for `completion`. A texture that fails is left to the build,
/// which asks for it again and reports it.
engine::Task AsyncCoroutineMakeTextures(Ref<AvatarData> document, std::vector<AvatarData::TextureIndex> textures,
                                        Action completion) {
    for (const AvatarData::TextureIndex index : textures) {
        co_await HeavyWorkFrame();
        if (!TakeHeavyWork())
            break;
        try {
            // Called for its effect of making the texture; the result is not needed here.
            document->GetTexture(index);
        } catch (...) {
            // The first failure ends the loop, so the textures after it are left to the build as
            // well.
            break;
        }
    }
    co_await HeavyWorkFrame();
    // The answer is ignored because `completion` has to run during a shutdown too. With an empty
    // list this wait is all that happens before it.
    TakeHeavyWork();
    completion();
}

} // namespace

// An empty path means that there is nothing to read: no native handle, a texture that is already
// there, or a path that could not be made. `done` then runs before this method returns. The path
// is worked out here, before the worker starts, because it depends on the document's current
// state.
void AvatarData::ReadCachedTextureAsync(TextureIndex index, Action done) {
    const AvatarDataTexture2DFieldTrait& trait = TextureFieldTraits(index);
    std::string path;
    try {
        if (_NativeHandle && !FindTexture(static_cast<std::uint32_t>(index)))
            path = trait.GetLocalCacheFilePathName(*this);
    } catch (const engine::Error&) {
        path.clear();
    }
    if (path.empty())
        return done();
    MainThreadWork::StartRoutine(
        AsyncCoroutineReadCachedTexture(Ref<AvatarData>(this), &trait, std::move(path), std::move(done)));
}

// Without the original head texture the list stays empty, and `done` just gets its frame.
void AvatarData::MakeBuildTexturesAsync(Action done) {
    std::vector<TextureIndex> textures;
    if (_NativeHandle && FindTexture(static_cast<std::uint32_t>(TextureIndex::HeadOriginalTex))) {
        // The build's head part settles the eyebrows first, and every drawing depends on them.
        UpdateSelfEyebrowVisibility();
        textures = {TextureIndex::HeadCurrentTex, TextureIndex::HeadGMSA, TextureIndex::BodyCurrentTex};
    }
    MainThreadWork::StartRoutine(
        AsyncCoroutineMakeTextures(Ref<AvatarData>(this), std::move(textures), std::move(done)));
}

void AvatarData::SetAndCachePBDataAsync(const ResultBoxPtr& resultBox, const com::corvantad::qn::AvatarData& message,
                                        bool cacheToLocal, const AIO::ADataChunkDictionary& localCachedFileDatas,
                                        Action callback) {
    // Checked up front because the routines use the box without a test for null.
    Require(resultBox, "The result box");
    // All fields of the load share this one constant object, so the workers can read it at the
    // same time without a lock. The message's values are copied into it and the routines do not
    // refer to the message itself.
    const auto source = std::make_shared<const AvatarDataFieldTrait::LoadSource>(
        AvatarDataFieldTrait::LoadSource{_RoleId, _AvatarId, cacheToLocal, localCachedFileDatas, ValuesOf(message)});

    const auto fields = std::make_shared<ABase::WaitCounter>();
    for (const AvatarDataFieldTrait* trait : FieldTraits()) {
        // A trait without a server field looks up None, an entry that SetFieldValue refuses to
        // fill, so it is passed over if it is delayed.
        if (trait->delayedLoad && !source->avatarFieldValues.at(static_cast<std::size_t>(trait->fieldId())))
            continue;
        // Counted before the routine starts; one that finished at once would otherwise take away a
        // count that had not been added.
        fields->AddWaitCount();
        MainThreadWork::StartRoutine(AsyncCoroutineSetAndCachePBDataAync(
            Ref<AvatarData>(this), resultBox, trait, {source, {}}, [fields] { fields->RemoveWaitCount(); }));
    }
    // Called after the loop, when every started field has been counted, so the callback cannot run
    // on a partial count.
    fields->WaitAll(std::move(callback));
}
