#include "content/LocalShapes.h"

#include "avatar/data/entities/MaterialData.h"
#include "avatar/data/entities/MeshDataEntity.h"
#include "avatar/data/entities/TextureData.h"
#include "content/ContentManager.h"
#include "content/RawFileContent.h"
#include "engine/base/Time.h"
#include "io/ASerialization.h"
#include "io/Utility.h"

namespace AContent::LocalContentTable {
namespace {

constexpr std::int32_t kIdleFrames = 5;

struct LoadedRow {
    std::int32_t _LastUpdatedFrame = -1;
    bool _IsLoadingContentData = false;
    RuntimeRef<AvatarAccessoryDataBase> _ShapeData;
    std::vector<ContentInfoCallback> _DataReadyCallbacks;
};

using LoadedRows = std::map<const ContentInfo*, LoadedRow>;

LoadedRow& StateOf(const ContentInfo& row) {
    return Global<LoadedRows>()[&row];
}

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

void DoContentLoadFinished(const ContentInfo& row) {
    StateOf(row)._IsLoadingContentData = false;
    for (const ContentInfoCallback& callback : std::exchange(StateOf(row)._DataReadyCallbacks, {})) {
        try {
            callback(&row);
        } catch (...) {
            TipCriticalErrorWindow::ShowCurrentError("MemoryError", TipCriticalErrorWindow::ActionType::QuitApp);
        }
    }
}

void OnShapeBuilt(const ContentInfo& row) {
    // Left on the row, a shape that failed to build would be served, blank, for the rest of the run.
    if (const auto shape = shapeData(row); shape && shape->state() != AvatarAccessoryDataBase::State::FullyReady)
        StateOf(row)._ShapeData = nullptr;
    DoContentLoadFinished(row);
}

void OnFileLoaded(const ContentInfo& row, const ResultBoxPtr& resultBox, const Ref<AIO::DataChunk>& file) {
    try {
        const auto shape = ABase::Utility::IsNullOrEmpty(file) ? nullptr : ReadShape(row.dataType, file);
        StateOf(row)._ShapeData = shape;
        if (shape && row.dataType != ContentDataType::ShapeMesh)
            return shape->AsyncBuildRuntimeData(resultBox, [row = &row] { OnShapeBuilt(*row); });
    } catch (...) {
        resultBox->SetError(std::current_exception(), {});
    }
    DoContentLoadFinished(row);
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
    if (loaded._ShapeData)
        return callback(&row);
    if (loaded._IsLoadingContentData) {
        Log::Error("LocalContentTable.AsyncLoadContentData CAN ONLY load one item at the same time. failed: name:{}, "
                   "id:{}",
                   row.name, row.contentId);
        return callback(&row);
    }

    loaded._DataReadyCallbacks.push_back(std::move(callback));
    loaded._IsLoadingContentData = true;
    try {
        ContentManager::instance().AsyncRequestContent<RawFileContent>(
            resultBox, {}, std::string(row.contentId),
            [row = &row, resultBox](const auto& file) { OnFileLoaded(*row, resultBox, file->binaryData()); });
    } catch (...) {
        resultBox->SetError(std::current_exception(), {});
        DoContentLoadFinished(row);
    }
}

void AsyncLoadContent(const ResultBoxPtr& resultBox, std::string_view contentId, ContentInfoCallback callback) {
    if (const ContentInfo* row = GetContentInfoByContentId(contentId))
        AsyncLoadContentData(*row, resultBox, std::move(callback));
    else
        callback(nullptr);
}

void CheckUnloadIdleContent(bool forceUnloadAll) {
    const std::int32_t frame = engine::Time::frameCount() + (forceUnloadAll ? kIdleFrames : 0);
    for (auto& [row, loaded] : Global<LoadedRows>())
        CheckUnload(loaded, frame);
}

} // namespace AContent::LocalContentTable
