/*
 * Sends the main avatar's unsaved changes to the server, one upload at a time. An upload starts
 * only when something is dirty and no other is under way. It syncs the suit's runtime data into
 * the stored entity, fills in the texture bytes and then sends the request. Each step's callback
 * holds a shared pointer to the upload, which keeps it alive between steps. The uploading flag
 * sits in the dirty-member record that AvatarData shares.
 */
#include "avatar/AvatarEx.h"
#include "core/ModuleShutdown.h"
#include "document/AvatarDataDirtyMember.h"
#include "net/operations/NetRequireUpdateAvatar.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"

using com::corvantad::qn::ErrorCode;

namespace {

Ref<AvatarData> MainDocument() {
    const Handle<AvatarEx> main = ECAvatarManager::mainAvatar();
    return main ? main->avatarData() : nullptr;
}

/// One upload, from the suit's sync to the server's answer. Whichever step ends it clears the uploading flag and
/// answers, once.
class MainAvatarUpload : public std::enable_shared_from_this<MainAvatarUpload> {
public:
    MainAvatarUpload(ResultBoxPtr resultBox, Ref<AvatarData> document, std::function<void(ErrorCode)> callback,
                     std::string otherAvatarToken)
        : m_resultBox(std::move(resultBox)), m_document(std::move(document)), m_callback(std::move(callback)),
          m_otherAvatarToken(std::move(otherAvatarToken)) {}

    void Start() {
        // Raised before the first asynchronous step, so that a call made while this one waits is
        // turned away.
        AvatarData::dirtyMembers().setIsUploading(true);
        // Kept for the whole upload, so Send tests and sends the suit that was synced even if the
        // document has taken another since.
        m_suit = m_document->clothesSuitInstance();
        m_suit->AsyncSyncRuntimeDataToDataEntity(m_resultBox, [self = shared_from_this()] { self->FillTextures(); });
    }

private:
    // Called at the start of each later step, as a cancel or a shutdown may come during the wait.
    // True means that End has already answered, so the step must just return.
    bool Halted() {
        if (!m_resultBox->shouldHalt() && !ModuleShutdown::isShutdowning())
            return false;
        End(ErrorCode::MemoryError);
        return true;
    }

    void FillTextures() {
        if (Halted())
            return;
        AvatarData::dirtyMembers().AsyncFillTextureBytes(m_resultBox, *m_document,
                                                         [self = shared_from_this()] { self->Send(); });
    }

    void Send() {
        if (Halted())
            return;
        ECRole& role = ECUser::instance().curRole();
        auto request = MakeRef<NetRequireUpdateAvatar>();
        request->roleId = role.id();
        request->avatarId = role.curAvatar() ? role.curAvatar()->id() : std::string();
        request->otherAvatarToken = m_otherAvatarToken;
        // When only dirty members caused the upload, the request goes without the suit.
        if (const auto& stored = m_suit->dataEntity(); stored && stored->isDirty())
            request->setClothesSuitInstance(m_suit);
        request->Send([self = shared_from_this(), request](bool success) {
            // A success that brings no response counts as a failure.
            if (success && request->resp)
                return self->End(ErrorCode::OK);
            self->m_resultBox->SetError(nullptr, "NetGeneralError");
            self->End(ErrorCode::NetError);
        });
    }

    void End(ErrorCode code) {
        // Lowered before the callback runs, so that the callback may start the next upload itself.
        // The exchange empties m_callback first, which makes a second End answer nobody.
        AvatarData::dirtyMembers().setIsUploading(false);
        if (const auto callback = std::exchange(m_callback, nullptr))
            callback(code);
    }

    ResultBoxPtr m_resultBox;
    Ref<AvatarData> m_document;
    Ref<AvatarClothesSuitInstance> m_suit;
    std::function<void(ErrorCode)> m_callback;
    std::string m_otherAvatarToken;
};

} // namespace

bool ECHelper::isMainAvatarDataDirty() {
    const Ref<AvatarData> document = MainDocument();
    // A document without a suit counts as clean even when members are dirty. Start relies on this,
    // as it uses the suit without a null test.
    if (!document || !document->clothesSuitInstance())
        return false;
    const auto& stored = document->clothesSuitInstance()->dataEntity();
    return AvatarData::dirtyMembers().hasDirtyMembers() || (stored && stored->isDirty());
}

void ECHelper::CheckAndUploadMainAvatarDataToServer(const ResultBoxPtr& resultBox,
                                                    std::function<void(ErrorCode)> callback,
                                                    const std::string& otherAvatarToken) {
    // Tested before the flag, so a clean avatar gets OK even while an upload is running.
    if (!isMainAvatarDataDirty())
        return callback(ErrorCode::OK);
    if (AvatarData::dirtyMembers().isUploading())
        return callback(ErrorCode::NetError);
    std::make_shared<MainAvatarUpload>(resultBox, MainDocument(), std::move(callback), otherAvatarToken)->Start();
}
