#pragma once

#include "tessil/core/Object.h"

#include <functional>
#include <mutex>

namespace tessil {

/// Background work whose end is reported through the one finish callback of the C interface.
class Request final : public Object {
public:
    /// Returns whether it succeeded; an exception is a failure too. Must own what it uses.
    using Stage = std::function<bool()>;

    /// Runs `work` on one of the library's threads and, if that succeeded, `finish` on the main thread, where GL may
    /// be used. Null while the library is not running.
    static Ptr<Request> Start(Stage work, Stage finish = {});

    static void SetFinishCallback(void (*callback)(TessilHandle request));

    /// True unless every stage has succeeded.
    bool hasError() const { return !m_succeeded; }

    /// Waits for the work if it is running and keeps it from starting if it is not. Nothing is reported afterwards.
    void Abandon();

private:
    void Work(const Stage& work);
    void Finish(const Stage& finish);

    /// Held for as long as the work runs.
    std::mutex m_workMutex;
    bool m_abandoned = false;
    bool m_workSucceeded = false;
    bool m_succeeded = false;
};

} // namespace tessil
