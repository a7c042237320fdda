#pragma once

#include "io/DataChunk.h"

namespace AIO {

/// Collects chunks and writes them to their files on a worker thread.
class ADataChunkAsyncSaver {
public:
    struct Item {
        Ref<DataChunk> fileBuffer;
        std::string filePathName;
    };

    /// An empty chunk asks for the file to be deleted.
    void AddFile(Ref<DataChunk> fileBuffer, std::string filePathName);
    /// Writes what was added, in order, and then calls back on the main thread; at once when nothing was added. The
    /// saver is free for a new batch when this returns.
    void AsyncSave(Action callback = {});

private:
    std::vector<Item> _Items;
};

} // namespace AIO
