/*
 * Collects the outcome of an operation whose steps may run on several threads, and turns it into
 * at most one error box. Steps call SetError or Cancel and test shouldHalt; the starter then calls
 * CheckAndProcessError once. A mutex guards the changing state, while the action, the retry
 * callback and the trunk are fixed before the box is shared. Errors pass from a branch to its
 * trunk, but nothing passes the other way.
 */
#include "core/AsyncResultBox.h"

#include "core/Types.h"

#include <typeinfo>

namespace AAsyncRequest {

using TipCriticalErrorWindow::ActionType;

namespace {

// Rethrows the error to learn its type, so `error` must not be null; CheckAndProcessError tests
// that first.
const char* MessageKeyOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const engine::IOError& io) {
        // Only the general kind; a missing file, for one, is a general error.
        return typeid(io) == typeid(engine::IOError) ? "IOException" : "GeneralError";
    } catch (const engine::OutOfMemoryError&) {
        return "MemoryError";
    } catch (const std::bad_alloc&) {
        return "MemoryError";
    } catch (...) {
        return "GeneralError";
    }
}

} // namespace

AsyncResultBox::AsyncResultBox(ErrorActionType errorAction, RetryCallback retryOrCustomCallback)
    : _ErrorAction(errorAction), _RetryOrCustomCallback(std::move(retryOrCustomCallback)) {}

// The branch takes over the error action but not the retry callback, and it keeps its trunk alive.
// A cancellation stays in the box where it was made.
std::shared_ptr<AsyncResultBox> AsyncResultBox::Branch() {
    auto branch = std::make_shared<AsyncResultBox>(_ErrorAction);
    branch->m_trunk = shared_from_this();
    return branch;
}

void AsyncResultBox::Cancel() {
    const std::scoped_lock lock(m_mutex);
    _OperationCancle = true;
}

void AsyncResultBox::SetError(std::exception_ptr error, std::string errorTip, std::string_view errorLog) {
    if (!errorLog.empty())
        Log::Info("AAsyncRequest.AsyncResultBox.SetError.error:{}", errorLog);
    // Done before this box locks its own mutex, so the two locks are never held together. The log
    // text is not passed on, which keeps the error from being logged twice.
    if (m_trunk)
        m_trunk->SetError(error, errorTip);
    const std::scoped_lock lock(m_mutex);
    // An error that follows a cancellation clears it, so that the final check still raises a box.
    _OperationCancle = false;
    if (!_Exception)
        _Exception = std::move(error);
    _ErrorTips.push_back(std::move(errorTip));
}

// Judged by the tips, since SetError adds one every time while its exception may be null.
bool AsyncResultBox::hasError() const {
    const std::scoped_lock lock(m_mutex);
    return !_ErrorTips.empty();
}

bool AsyncResultBox::shouldHalt() const {
    const std::scoped_lock lock(m_mutex);
    return _OperationCancle || !_ErrorTips.empty();
}

bool AsyncResultBox::requestFinished() const {
    const std::scoped_lock lock(m_mutex);
    return _RequestFinished;
}

bool AsyncResultBox::CheckAndProcessError() {
    std::unique_lock lock(m_mutex);
    // The flag is set even when all went well, so a second call throws whatever the outcome was.
    if (std::exchange(_RequestFinished, true))
        throw engine::InvalidProgramError("AsyncResultBox.CheckAndProcessError Can Only be invoked once ");
    if (_OperationCancle || _ErrorTips.empty())
        return true;
    // Both are copied under the lock, because the list of tips may still grow once it is released.
    const std::exception_ptr error = _Exception;
    const std::string tip = _ErrorTips.front();
    // The box polls the host, whose commands may use this result box.
    lock.unlock();

    // A stored exception leaves only the choice to quit, whatever `_ErrorAction` says. The chosen
    // action and the retry callback apply to errors recorded with a tip alone.
    if (error) {
        HostBoxes::ShowCritical({}, HostBoxes::Text(MessageKeyOf(error)), ActionType::QuitApp);
        return false;
    }
    // The closure shares ownership, so the result box lives until the user has answered. The retry
    // callback gets this same box, whose one check is already used up and whose errors remain; a
    // new attempt therefore needs a new box.
    HostBoxes::ShowCritical({}, tip, ConvertErrorActionType(_ErrorAction),
                            [self = shared_from_this()](const Action& completion) {
                                if (self->_RetryOrCustomCallback)
                                    self->_RetryOrCustomCallback(self);
                                if (completion)
                                    completion();
                            });
    return false;
}

// Both retry kinds lead to the same box action, and CustomCallback is what the default covers.
ActionType AsyncResultBox::ConvertErrorActionType(ErrorActionType errorAction) {
    switch (errorAction) {
    case ErrorActionType::Relogin_QuitApp: return ActionType::Relogin_QuitApp;
    case ErrorActionType::Retry_QuitApp:
    case ErrorActionType::Retry: return ActionType::Retry_QuiApp;
    case ErrorActionType::QuitApp: return ActionType::QuitApp;
    default: return ActionType::CustomCallback;
    }
}

} // namespace AAsyncRequest
