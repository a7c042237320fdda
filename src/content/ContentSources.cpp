// Where the manager gets a content's data from: the content itself, the package, the cache or the resource server.

#include "content/ContentManager.h"
#include "content/assets/AssetCache.h"
#include "content/assets/AssetManager.h"
#include "core/ModuleShutdown.h"
#include "core/OutsideInput.h"
#include "engine/platform/Resources.h"
#include "io/Utility.h"
#include "net/WebRequest.h"
#include "ui/TipCriticalErrorWindow.h"

namespace NetHub = AModules::NetHub;
using NetHub::NetErrorType;

namespace {

/// The ids of contents that are built-in resources begin with this.
constexpr std::string_view kBornPrefix = "_born";
// A request that keeps timing out is sent three times in a row, with retryCount at 0, 1 and 2,
// before OnServerFailure treats it like a lost connection.
constexpr int kRetriesAfterTimeout = 2;

// Does nothing for a content without a state, since there is nothing left to mark.
void MarkNotAvailable(const ContentBase& content) {
    if (const ContentBase::StatePtr state = content.state())
        state->SetNotAvailableForAnyReason();
}

} // namespace

void ContentManager::LoadFromItsSource(const Load& load) {
    ContentBase& content = *load.content;
    // The id goes into paths such as the one GetContentBornAssetPath builds, so it has to be a
    // single path component. Checking here covers the three branches below.
    if (!IsPathComponent(content.id()))
        return Fail(load, nullptr, "GeneralError", "Not a content id: " + PercentEncode(content.id()));

    // Asked before the prefix is looked at, so a content that loads itself does so even if its id
    // begins with `_born`.
    if (content.shouldLoadBySelf()) {
        content.AsyncStartLoadBySelf(load.resultBox, [load](bool success) {
            // The callback brings only a flag, so a failure is marked on the content before finish
            // lets others look at it.
            if (!success)
                MarkNotAvailable(*load.content);
            load.finish();
        });
    } else if (content.id().starts_with(kBornPrefix)) {
        AsyncLoadBornContent(load);
    } else {
        AsyncLoadContentFromCacheOrStreamingAssetOrServer(load);
    }
}

std::string ContentManager::GetContentBornAssetPath(const ContentTypeAttribute& type, const std::string& contentId) {
    // A type name of `suit` and the id `_born_a` give `Content/suit/_born_a`.
    return fmt::format("Content/{}/{}", type.contentTypeName, contentId);
}

void ContentManager::AsyncLoadBornContent(const Load& load) {
    const std::string path = GetContentBornAssetPath(load.content->typeAttribute(), load.content->id());
    // A built-in resource has no second source: if the package lacks it, the load fails and the
    // server is not asked.
    std::optional<Bytes> bytes = engine::Resources::LoadBytes(path);
    if (!bytes)
        return Fail(load, nullptr, "NetResourceNotFound", "The package has no " + path);
    load.content->AsyncSetBinaryData(load.resultBox, MakeRef<AIO::DataChunk>(std::move(*bytes)), load.finish);
}

void ContentManager::AsyncLoadContentFromCacheOrStreamingAssetOrServer(const Load& load) {
    // With caching switched off the packaged copy is passed over too, and the load goes straight
    // to the server.
    if (!instance().enableCacheToLocal())
        return AsyncLoadContentFromServer(load, 0);
    load.content->AsyncFromLocalCache([load](bool success) {
        // Also finishes when the content lost its state during the cache read, as there is then
        // nothing to try the next source for.
        if (success || !load.content->state())
            load.finish();
        else
            AsyncLoadContentFromStreamingAssetOrServer(load);
    });
}

void ContentManager::AsyncLoadContentFromStreamingAssetOrServer(const Load& load) {
    const std::string path = load.content->packagedAssetPath();
    // The packaged copy counts only while AssetCache places the asset in the package; otherwise
    // the server is asked.
    if (path.empty() || AssetCache::GetAssetInfo(path).loc != AssetInfo::Package)
        return AsyncLoadContentFromServer(load, 0);

    AssetManager::AsyncLoadAssetBundle(path, AssetResourceType::RawBytes, [load](const AssetReferencePtr& asset) {
        if (!load.content->state())
            return;
        if (!asset || ABase::Utility::IsNullOrEmpty(asset->rawBytesStream()))
            return AsyncLoadContentFromServer(load, 0);
        try {
            const auto data = MakeRef<AIO::DataChunk>(asset->rawBytesStream()->natvieHandle());
            load.content->AsyncSetBinaryData(load.resultBox, data, load.finish);
        } catch (...) {
            TipCriticalErrorWindow::ShowCurrentError("GeneralError", TipCriticalErrorWindow::ActionType::QuitApp);
            MarkNotAvailable(*load.content);
            load.finish();
        }
    });
}

// retryCount is the number of repeats already made because of time-outs. Loads that come from
// another source or from the waiting list start at 0.
void ContentManager::AsyncLoadContentFromServer(const Load& load, int retryCount) {
    // A retry or a parked load can get here long after it was requested, so the state is checked
    // anew, and once more when the answer arrives.
    if (!load.content->state())
        return;
    try {
        const auto request = MakeRef<ANet::HttpGetRequest>(load.content->remoteURL());
        // The round is taken as the request goes out, so that OnServerFailure can tell whether a
        // restart went by in the meantime. The callback holds the request because it reads the
        // response from it.
        request->Send([load, retryCount, request, round = NetHub::CurrentRound()](NetErrorType outcome) {
            if (!load.content->state())
                return;
            if (outcome != NetErrorType::Ok)
                return OnServerFailure(load, outcome, retryCount, round);
            try {
                load.content->AsyncSetBinaryData(load.resultBox, request->GetResponseAsDataChunk(), load.finish);
            } catch (...) {
                Fail(load, std::current_exception(), "NetGeneralError");
            }
        });
    } catch (...) {
        Fail(load, std::current_exception(), "GeneralError");
    }
}

// Decides whether a failed request is sent again, parked until the network is back, or given up. A
// retried or parked load is still open, so those cases return before the finish at the end.
void ContentManager::OnServerFailure(const Load& load, NetErrorType outcome, int retryCount, NetHub::Round round) {
    switch (outcome) {
    case NetErrorType::Timeout:
        // Counts 0 and 1 lead to another try; at 2 the time-out falls through and is handled as a
        // lost connection.
        if (retryCount < kRetriesAfterTimeout)
            return AsyncLoadContentFromServer(load, retryCount + 1);
        [[fallthrough]];
    case NetErrorType::NetNotReachable:
    case NetErrorType::ServerDown:
    case NetErrorType::NetTransferError:
        // If the restart for this round has gone by, a parked load would wait for the next one, so
        // it is sent at once with a fresh count.
        if (NetHub::MissedItsRestart(round))
            return AsyncLoadContentFromServer(load, 0);
        // The load is on the list before the tip appears, so a restore that follows the tip finds
        // it there.
        instance().AddWaitingServerLoadItem(load);
        return NetHub::ShowNetErrorTip(outcome);
    case NetErrorType::Shutdown: return Fail(load, nullptr, "Shutdown", "Shutdown");
    case NetErrorType::OutOfMemory:
        load.resultBox->SetError(nullptr, "MemoryError", "content load web request time-out");
        NetHub::ShowNetErrorTip(outcome);
        break;
    case NetErrorType::Rejected:
        // The transport has logged the status; another try would be turned down alike.
        Log::Error("ContentManager: the server turned down the resource {} of {}", load.content->remoteURL(),
                   load.content->id());
        load.resultBox->SetError(nullptr, "NetGeneralError");
        NetHub::ShowTurnedDownTip();
        break;
    default:
        Log::Error("ContentManager: Not supported curl error:{}", NetHub::NameOf(outcome));
        load.resultBox->SetError(nullptr, "NetGeneralError");
        // One transfer that went wrong in an unknown way says nothing about the other requests.
        NetHub::ShowGivenUpTip();
    }
    // Reached by the cases that broke out of the switch, which have put their error in the result
    // box first, so whoever finish informs can see it.
    load.finish();
}

// A parked load stays unfinished until OnNetTreRestore sends it again or
// NotifyWaitingServerLoadItemShutdown finishes it.
void ContentManager::AddWaitingServerLoadItem(const Load& load) {
    // Without an error the content would count as loaded, and empty.
    if (ModuleShutdown::isShutdowning())
        Fail(load, nullptr, "Shutdown");
    else
        _WaitingServerLoadItems.push_back(load);
}

void ContentManager::NotifyWaitingServerLoadItemShutdown() {
    // The list is emptied before the loop, because finish can run code that parks another load,
    // and growing the vector being walked would invalidate the iteration.
    for (const Load& load : std::exchange(_WaitingServerLoadItems, {}))
        load.finish();
}

void ContentManager::OnNetTreRestore() {
    // A load that fails again is parked on the new, empty list, so one restore sends each waiting
    // load once and cannot loop on it.
    for (const Load& load : std::exchange(_WaitingServerLoadItems, {}))
        AsyncLoadContentFromServer(load, 0);
}
