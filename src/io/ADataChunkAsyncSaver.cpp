#include "io/ADataChunkAsyncSaver.h"

#include "core/MainThreadWork.h"
#include "engine/base/Task.h"

#include <filesystem>

namespace AIO {

namespace {

using Item = ADataChunkAsyncSaver::Item;

engine::Task SaveRoutine(std::vector<Item> items, Action callback) {
    // The main thread goes on using its chunks, so the worker gets chunks of its own over the same bytes.
    for (Item& item : items) {
        const DataChunk& chunk = *item.fileBuffer;
        item.fileBuffer = chunk.length() > 0 ? MakeRef<DataChunk>(chunk.nativeMemoryStreamHandle()) : nullptr;
    }
    co_await engine::ToWorker();
    for (const Item& item : items) {
        // Like a failed write, a failed removal costs only its own file: the caller waits for the callback.
        if (item.fileBuffer)
            item.fileBuffer->SaveToFile(item.filePathName);
        else
            Log::Guard("ADataChunkAsyncSaver.AsyncSave", [&] { std::filesystem::remove(item.filePathName); });
    }
    co_await engine::ToMain();
    items.clear();
    if (callback)
        callback();
}

} // namespace

void ADataChunkAsyncSaver::AddFile(Ref<DataChunk> fileBuffer, std::string filePathName) {
    Require(fileBuffer, "fileBuffer");
    _Items.push_back({std::move(fileBuffer), std::move(filePathName)});
}

void ADataChunkAsyncSaver::AsyncSave(Action callback) {
    if (_Items.empty()) {
        if (callback)
            callback();
        return;
    }
    MainThreadWork::StartRoutineOrTask(SaveRoutine(std::exchange(_Items, {}), std::move(callback)));
}

} // namespace AIO
