#pragma once

#include "core/AsyncWorkSet.h"
#include "io/Utility.h"

// Two reads of the same shape. `loadCallback` gets the result, or none, where the read ran: on a worker of `workSet`,
// or without a set on the calling thread. `mainThreadCallback`, which may be empty, follows whatever happened.
namespace ECHelper {

/// A missing file gives an empty chunk; one that does not match its side file, unless that path is empty, gives none.
void AsyncLoadLocalFile(AsyncWorkSet* workSet, const ResultBoxPtr& resultBox, std::string filePath,
                        std::string crcFilePath, std::function<void(const Ref<AIO::DataChunk>&)> loadCallback,
                        Action mainThreadCallback);

namespace detail {
void RunRead(AsyncWorkSet* workSet, const ResultBoxPtr& resultBox, Action read, Action mainThreadCallback);
}

/// Reads a framed file. A failure is recorded in `resultBox`.
template <class T>
void AsyncReadFromBytes(AsyncWorkSet* workSet, const ResultBoxPtr& resultBox, Ref<AIO::DataChunk> bytes,
                        std::function<void(const Ref<T>&)> loadCallback, Action mainThreadCallback) {
    auto read = [resultBox, bytes = std::move(bytes), loadCallback = std::move(loadCallback)] {
        Ref<T> object;
        try {
            object = ABase::Utility::ReadFromFileBytes<T>(bytes);
        } catch (...) {
            resultBox->SetError(std::current_exception(), "NetGeneralError");
        }
        loadCallback(object);
    };
    detail::RunRead(workSet, resultBox, std::move(read), std::move(mainThreadCallback));
}

} // namespace ECHelper
