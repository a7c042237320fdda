/*
 * Gives contents their common base: identity, state, reference counting and a local cache in which
 * a checksum file accompanies each data file. AsyncCacheToLocal gathers paths and data on the
 * calling thread and lets a worker write them. AsyncFromLocalCache goes the other way: it checks
 * the pair of files and hands the bytes to the subclass through AsyncSetBinaryData. The data files
 * written lately are listed in one place for all contents, under a lock, so that they can be
 * removed together.
 */
#include "content/ContentBase.h"

#include "content/ContentManager.h"
#include "content/LocalContentTable.h"
#include "content/assets/AssetManager.h"
#include "core/AsyncWorkSet.h"
#include "io/Crc32.h"
#include "render/ARenderSystem.h"

#include <filesystem>
#include <mutex>

using AAsyncRequest::AsyncResultBox;

namespace {

struct Statics {
    /// Workers append to the list.
    std::mutex _LockLatestCachedFilePathes;
    // Holds the data files only. Removing one is enough to retire its pair, because
    // CacheFiles::exist() asks for both files.
    std::vector<std::string> _LatestCachedFilePathes;
    bool _IsLatestContentResourceError = false;
    int GlobalNextInstanceId = 1;
};

void LogCacheFailure(std::string_view what, const std::string& path) {
    // The exception is not passed in, so this is called from catch handlers, while it is still the
    // current one.
    const engine::ErrorReport error = engine::Describe();
    Log::Error("{} fileName:{} exception:{} stack:{}", what, path, error.message, error.stack);
}

void RemoveFiles(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) {
        // A file that is not there makes remove() return false without an error, so only real
        // failures are logged.
        if (std::error_code error; !std::filesystem::remove(path, error) && error)
            Log::Warning("Failed to remove the cache file {}: {}", path, error.message());
    }
}

std::string CacheFileName(const std::string& basePathName, std::string_view extension) {
    // Base "content/x/12", level "L", platform "P" and extension "crc" give
    // "content/x/12_L_P.crc", so levels and platforms do not share files.
    return fmt::format("{}_{}_{}.{}", basePathName, ContentBase::techniqueLevelName(),
                       AssetManager::resourcePlatformName(), extension);
}

} // namespace

ContentBase::ContentBase(std::any appData, std::string id, const StatePtr& state)
    : _Id(std::move(id)), _AppData(std::move(appData)), _State(state),
      _InstanceId(Global<Statics>().GlobalNextInstanceId++) {}

std::string ContentBase::contentCacheFolderPath() {
    return AssetManager::persistDir() + "content/";
}

std::string_view ContentBase::techniqueLevelName() {
    // A level without a name in the table throws here instead of giving a wrong file name.
    return ARenderSystem::resourceTechniqueLevelNames.at(static_cast<std::size_t>(ARenderSystem::techniqueLevel()));
}

bool ContentBase::isLatestContentResourceError() {
    return Global<Statics>()._IsLatestContentResourceError;
}

void ContentBase::setIsLatestContentResourceError(bool raised) {
    Global<Statics>()._IsLatestContentResourceError = raised;
}

void ContentBase::RemoveLatestCacheFiles() {
    Statics& statics = Global<Statics>();
    const std::scoped_lock lock(statics._LockLatestCachedFilePathes);
    try {
        // This form of remove() throws on failure, which ends the loop with the list intact, so
        // the next call tries again. Files already removed by then are no error.
        for (const std::string& path : statics._LatestCachedFilePathes)
            std::filesystem::remove(path);
        statics._LatestCachedFilePathes.clear();
    } catch (const std::exception& error) {
        Log::Warning("Failed to RemoveLatestCacheFiles! Message:{}", error.what());
    }
}

void ContentBase::ClearLatestCacheFilePathList() {
    Statics& statics = Global<Statics>();
    const std::scoped_lock lock(statics._LockLatestCachedFilePathes);
    // Forgets the paths but leaves the files, which RemoveLatestCacheFiles will then no longer
    // touch.
    statics._LatestCachedFilePathes.clear();
}

bool ContentBase::isAvailable() const {
    const StatePtr managed = state();
    return managed && !managed->isNotAvaliableForAnyReason();
}

void ContentBase::UnGrab() {
    if (--_ReferenceCount < 0)
        Log::Error("_ReferenceCount < 0");
    // The content is not destroyed here; the manager is only told to check for dead contents. A
    // count below zero is logged and then treated like zero.
    if (_ReferenceCount <= 0)
        ContentManager::instance().SetCheckDeadContents();
}

// Adds one dependant and returns the action that releases it. The action keeps the content alive
// and must be run once per call, as each run gives back one count. It does nothing after the
// content is destroyed, whereas asking for it then throws.
Action ContentBase::AddNoneContentDependant() {
    Require(state(), "The content's state").AddNoneContentDependantCount();
    return [self = ABase::Shared(this)] {
        if (const StatePtr managed = self->state())
            managed->ReleaseNoneContentDependantCount();
    };
}

std::string ContentBase::localCacheBasePathName() const {
    return fmt::format("{}{}/{}", contentCacheFolderPath(), typeAttribute().contentTypeName, _Id);
}

std::string ContentBase::localCacheFilePath() const {
    return CacheFileName(localCacheBasePathName(), "bytes");
}

std::string ContentBase::localCacheCrcFilePath() const {
    return CacheFileName(localCacheBasePathName(), "crc");
}

std::string ContentBase::packagedAssetPath() const {
    // An empty path means that there is no packaged asset to try.
    if (!ContentManager::instance().enableCacheToLocal() || !AContent::LocalContentTable::IsExist(_Id))
        return {};
    // The package has one file for all levels.
    return fmt::format("content/{}/{}_{}_{}", typeAttribute().contentTypeName, _Id,
                       ARenderSystem::resourceTechniqueLevelNames.front(), AssetManager::resourcePlatformName());
}

void ContentBase::AsyncStartLoadBySelf(const ResultBoxPtr&, SuccessCallback) {
    if (!shouldLoadBySelf())
        Log::Error("CAN NOT ARRIVE HERE!");
}

void ContentBase::AsyncSetBinaryData(const ResultBoxPtr&, const Ref<AIO::DataChunk>&, Action) {
    // A content that is read from the local cache must override this, because AsyncLoadFromCache
    // passes it the bytes.
    throw engine::NotSupportedError("AsyncSetBinaryData NOT implemented!!!");
}

void ContentBase::AsyncRebuildWithContentDataReady(const ResultBoxPtr&, Action) {
    throw engine::NotSupportedError("CoroutineRebuildWithContentDataReady NOT implemented!!!");
}

void ContentBase::OnDestroy() {
    _AppData.reset();
    // Pending callbacks recognise a destroyed content by its empty state, so an override has to
    // call this method.
    _State.reset();
}

bool ContentBase::CacheFiles::exist() const {
    // With an error code, a path that cannot be examined counts as missing and does not throw.
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) && std::filesystem::is_regular_file(crcPath, ignored);
}

void ContentBase::AsyncFromLocalCache(SuccessCallback callback) {
    if (const CacheFiles files = cacheFiles(); files.exist())
        AsyncLoadFromCache(files.path, files.crcPath, std::move(callback));
    else
        callback(false);
}

void ContentBase::AsyncLoadFromCache(const std::string& filePath, const std::string& crcFilePath,
                                     SuccessCallback callback) {
    const auto chunk = MakeRef<AIO::DataChunk>(filePath);
    // An empty data file is refused without looking at its checksum.
    if (chunk->length() == 0 || !GameKit::Crc32::CheckFileBytesCrcFile(*chunk->OpenReadStream(), crcFilePath)) {
        // Left in place, a pair that the next source fails to replace would be read again at every start.
        RemoveFiles({filePath, crcFilePath});
        return callback(false);
    }
    // A box of its own, so that the request can still succeed from another source.
    const auto resultBox = std::make_shared<AsyncResultBox>(AsyncResultBox::ErrorActionType::CustomCallback);
    AsyncSetBinaryData(resultBox, chunk, [self = ABase::Shared(this), resultBox, callback = std::move(callback)] {
        // A content destroyed while its data was being set counts as a failed cache load, even
        // when no error was recorded.
        self->_LoadedFromCache = resultBox->CheckAndProcessError() && self->state();
        callback(self->_LoadedFromCache);
    });
}

void ContentBase::AsyncCacheToLocal() {
    // The paths and the data are captured on the calling thread, so the worker does not read
    // members that may change. The reference keeps the content alive until the write is done.
    const auto write = [self = Ref<ContentBase>(this), files = cacheFiles(), data = dataToCache()] {
        // Caught here so that a failed write is only logged and does not escape into the worker.
        try {
            self->DoCacheToLocalT(files, data);
        } catch (...) {
            LogCacheFailure("ContentBase.CoroutineAsyncCacheToLocal error.", files.path);
        }
    };
    AsyncWorkSet().StartThreadWork(nullptr, write, [self = Ref<ContentBase>(this), files = cacheFiles()] {
        // RejectData may have removed the files while the worker was still writing them, so they
        // are removed again once it is done.
        if (self->_IsDataRejected)
            RemoveFiles({files.path, files.crcPath});
    });
}

void ContentBase::RejectData() {
    _IsDataRejected = true;
    if (const StatePtr managed = state())
        managed->SetNotAvailableForAnyReason();
    RemoveCacheFiles();
}

void ContentBase::RemoveCacheFiles() const {
    const CacheFiles files = cacheFiles();
    RemoveFiles({files.path, files.crcPath});
}

void ContentBase::WriteLocalCacheFileT(const CacheFiles& files, AIO::Stream& stream, bool closeStream) {
    try {
        // The data goes first and its checksum second. If the second step fails, the data file is
        // left without a matching checksum file, and a later load does not accept it.
        stream.SaveToFile(files.path);
        if (GameKit::Crc32::SaveFileBytesCrcFile(stream, files.crcPath) == GameKit::Crc32::kSaveFailed)
            throw engine::IOError("Failed to write crc file.");
        Statics& statics = Global<Statics>();
        const std::scoped_lock lock(statics._LockLatestCachedFilePathes);
        // Listed only after both files have been written.
        statics._LatestCachedFilePathes.push_back(files.path);
    } catch (...) {
        LogCacheFailure("Failed to WriteLocalCacheFileT.", files.path);
    }
    // Reached after a failure too, because the handler above does not rethrow.
    if (closeStream)
        stream.Close();
}
