#pragma once

#include "core/HostBoxes.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace AAsyncRequest {

/// Travels with an operation of many steps. Any step, on any thread, may cancel it or record an error; whoever
/// started the operation checks it once at the end. Make it with std::make_shared.
class AsyncResultBox : public std::enable_shared_from_this<AsyncResultBox> {
public:
    /// What the user may do after an error.
    enum class ErrorActionType { Relogin_QuitApp, Retry_QuitApp, Retry, QuitApp, CustomCallback };
    using RetryCallback = std::function<void(const std::shared_ptr<AsyncResultBox>&)>;

    explicit AsyncResultBox(ErrorActionType errorAction, RetryCallback retryOrCustomCallback = {});

    /// A box for a step whose result other operations may share. Its errors are recorded here as well, but it does not
    /// halt when this one does.
    std::shared_ptr<AsyncResultBox> Branch();

    void Cancel();
    /// Records an error, which outranks a cancellation. `errorTip` is a message key; only the first `error` is kept.
    void SetError(std::exception_ptr error, std::string errorTip, std::string_view errorLog = {});

    bool hasError() const;
    /// Cancelled or failed: every step tests this before it goes on.
    bool shouldHalt() const;
    bool requestFinished() const;

    /// The one final check, on the main thread. Raises the critical error box and returns false after an error.
    bool CheckAndProcessError();

    static TipCriticalErrorWindow::ActionType ConvertErrorActionType(ErrorActionType errorAction);

private:
    const ErrorActionType _ErrorAction;
    const RetryCallback _RetryOrCustomCallback;
    /// Set only in a branch.
    std::shared_ptr<AsyncResultBox> m_trunk;

    mutable std::mutex m_mutex;
    bool _OperationCancle = false;
    bool _RequestFinished = false;
    std::exception_ptr _Exception;
    std::vector<std::string> _ErrorTips;
};

} // namespace AAsyncRequest

using ResultBoxPtr = std::shared_ptr<AAsyncRequest::AsyncResultBox>;
