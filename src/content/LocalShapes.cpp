/*
 * Loads the runtime shape of a table row on demand, lets overlapping requests share one load, and
 * drops shapes that have not been asked for lately. AsyncLoadContentData queues the caller and
 * requests the row's file; OnFileLoaded reads a shape from it and, unless it is a mesh, has it
 * built; DoContentLoadFinished then answers the queue. The state sits in one global map keyed by
 * row address and is touched without a lock.
 */
#include "content/LocalShapes.h"

#include "content/ContentManager.h"
#include "content/RawFileContent.h"
#include "document/entities/MaterialData.h"
#include "document/entities/MeshDataEntity.h"
#include "document/entities/TextureData.h"
#include "engine/base/Time.h"
#include "io/ASerialization.h"
#include "io/Utility.h"
#include "ui/TipCriticalErrorWindow.h"

namespace AContent::LocalContentTable {
namespace {

// A row last asked for in frame 100 keeps its shape through frame 104 and can lose it from frame
// 105 on.
constexpr std::int32_t kIdleFrames = 5;

// Each request keeps its own box, so that a failure of the shared load reaches every caller that
// waited for it.
struct Waiter {
    ResultBoxPtr resultBox;
    ContentInfoCallback callback;
};

struct LoadedRow {
    std::int32_t _LastUpdatedFrame = -1;
    bool _IsLoadingContentData = false;
    RuntimeRef<AvatarAccessoryDataBase> _ShapeData;
    std::vector<Waiter> _DataReadyCallbacks;
};

using LoadedRows = std::map<const ContentInfo*, LoadedRow>;

// Creates the state of a row on first use. Map nodes do not move, so a reference stays valid while
// other rows are added.
LoadedRow& StateOf(const ContentInfo& row) {
    return Global<LoadedRows>()[&row];
}

// Gives null for a type that is not a shape, such as ClosetItem; OnFileLoaded then finishes
// without building anything.
Ref<AvatarAccessoryDataBase> ReadShape(ContentDataType type, const Ref<AIO::DataChunk>& file) {
    using AIO::ASerialization::LoadFromDataChunk;
    switch (type) {
    case ContentDataType::ShapeTexture: return MakeRef<TextureData>(LoadFromDataChunk<ADE::TextureDataEntity>(file));
    case ContentDataType::ShapeMesh: return MakeRef<MeshData>(LoadFromDataChunk<ADE::MeshDataEntity>(file));
    case ContentDataType::ShapeMaterial:
        return MakeRef<MaterialData>(ABase::Utility::ReadFromFileBytes<ADE::MaterialDataEntity>(file));
    default: return nullptr;
    }
}

void DoContentLoadFinished(const ContentInfo& row, const ResultBoxPtr& loadBox) {
    // The flag is cleared and the queue taken before the callbacks run, so one that asks for the
    // row again gets the shape at once or starts a new load.
    StateOf(row)._IsLoadingContentData = false;
    for (const Waiter& waiter : std::exchange(StateOf(row)._DataReadyCallbacks, {})) {
        if (loadBox->hasError() && !waiter.resultBox->shouldHalt())
            waiter.resultBox->SetError(nullptr, "NetGeneralError");
        // Caught per waiter, so that one throwing callback does not keep the rest from being
        // called.
        try {
            waiter.callback(&row);
        } catch (...) {
            TipCriticalErrorWindow::ShowCurrentError("MemoryError", TipCriticalErrorWindow::ActionType::QuitApp);
        }
    }
}

void OnShapeBuilt(const ContentInfo& row, const ResultBoxPtr& loadBox) {
    // Left on the row, a shape that failed to build would be served, blank, for the rest of the run.
    if (const auto shape = shapeData(row); shape && shape->state() != AvatarAccessoryDataBase::State::FullyReady)
        StateOf(row)._ShapeData = nullptr;
    DoContentLoadFinished(row, loadBox);
}

void OnFileLoaded(const ContentInfo& row, const ResultBoxPtr& loadBox, const Ref<AIO::DataChunk>& file) {
    try {
        const auto shape = ABase::Utility::IsNullOrEmpty(file) ? nullptr : ReadShape(row.dataType, file);
        StateOf(row)._ShapeData = shape;
        // Returns here because OnShapeBuilt finishes the load once the build is over. A mesh has
        // no build step and is finished below.
        if (shape && row.dataType != ContentDataType::ShapeMesh)
            return shape->AsyncBuildRuntimeData(loadBox, [row = &row, loadBox] { OnShapeBuilt(*row, loadBox); });
    } catch (...) {
        loadBox->SetError(std::current_exception(), {});
    }
    DoContentLoadFinished(row, loadBox);
}

void CheckUnload(LoadedRow& loaded, std::int32_t curFrameCount) {
    if (curFrameCount - loaded._LastUpdatedFrame >= kIdleFrames)
        loaded._ShapeData = nullptr;
}

} // namespace

Ref<AvatarAccessoryDataBase> shapeData(const ContentInfo& row) {
    return StateOf(row)._ShapeData.ref();
}

Ref<MaterialData> shapeMaterialData(const ContentInfo& row) {
    return shapeData(row).As<MaterialData>();
}

void AsyncLoadContentData(const ContentInfo& row, const ResultBoxPtr& resultBox, ContentInfoCallback callback) {
    LoadedRow& loaded = StateOf(row);
    loaded._LastUpdatedFrame = engine::Time::frameCount();
    // The row has its shape before that is built.
    if (loaded._ShapeData && !loaded._IsLoadingContentData)
        return callback(&row);

    loaded._DataReadyCallbacks.push_back({resultBox, std::move(callback)});
    // The first request reads the old value false and starts the load; later ones read true and
    // only wait.
    if (std::exchange(loaded._IsLoadingContentData, true))
        return;

    // DoContentLoadFinished reads the outcome from this box and passes an error on to the waiters'
    // own boxes.
    const ResultBoxPtr loadBox = resultBox->Branch();
    try {
        ContentManager::instance().AsyncRequestContent<RawFileContent>(
            loadBox, {}, std::string(row.contentId),
            [row = &row, loadBox](const auto& file) { OnFileLoaded(*row, loadBox, file->binaryData()); });
    } catch (...) {
        loadBox->SetError(std::current_exception(), {});
        DoContentLoadFinished(row, loadBox);
    }
}

void AsyncLoadContent(const ResultBoxPtr& resultBox, std::string_view contentId, ContentInfoCallback callback) {
    if (const ContentInfo* row = GetContentInfoByContentId(contentId))
        AsyncLoadContentData(*row, resultBox, std::move(callback));
    else
        callback(nullptr);
}

void CheckUnloadIdleContent(bool forceUnloadAll) {
    // Moving the frame ahead by five makes even a row asked for in this very frame count as idle:
    // 5 - 0 >= 5.
    const std::int32_t frame = engine::Time::frameCount() + (forceUnloadAll ? kIdleFrames : 0);
    for (auto& [row, loaded] : Global<LoadedRows>())
        CheckUnload(loaded, frame);
}

} // namespace AContent::LocalContentTable
