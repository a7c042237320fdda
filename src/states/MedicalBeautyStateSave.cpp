#include "avatar/AvatarEx.h"
#include "core/AsyncResultBox.h"
#include "core/OutsideInput.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "net/operations/NetRequireDeleteAvatar.h"
#include "states/CreateAvatarState.h"
#include "states/MedicalBeautyState.h"
#include "states/StoredFields.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECHelper.h"
#include "wardrobe/ECUser.h"

using com::corvantad::qn::ErrorCode;

namespace SdkApp {

void MedicalBeautyState::SaveToServer(Done callback, std::string otherAvatarToken,
                                      std::string createAvatarSeverCallBackUrl, std::string extParam) {
    const Ref<AvatarData> document = _Avatar ? _Avatar->avatarData() : nullptr;
    if (!document)
        return;
    // The server has no avatar to update yet.
    if (document->isLocalTemporary()) {
        return CreateAvatarState::ServerCreateAvatar(
            [callback = std::move(callback)](ErrorCode code, const std::string& /*avatarId*/) { callback(code); },
            std::move(createAvatarSeverCallBackUrl), std::move(extParam));
    }
    AvatarDataDirtyMember& changes = AvatarData::dirtyMembers();
    if (changes.isUploading())
        return callback(ErrorCode::NetError);

    // What is saved is the edited face, not the one shown for comparison.
    EndRunningComparison();
    changes.Add(AvatarData::PrimaryDataFieldTrait(), PortableBytes(document->primaryData()));
    if (isBuilt()) {
        // The table may have changed without a rebuild (a group reset, an eyelid switched off), and the head that is
        // sent must agree with it. The document keeps it too, so that a later build shows the face as saved.
        UpdateMesh(true);
        StoreWorkingHeadInDocument();
        changes.Add(AvatarData::MeshDataFieldTraits(AvatarData::DiffMeshIndex::CachedHead),
                    PortableBytes(_CurGenFaceHeadDiffMeshData));
    }

    const auto resultBox =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback);
    ECHelper::CheckAndUploadMainAvatarDataToServer(
        resultBox,
        [resultBox, callback = std::move(callback)](ErrorCode errorCode) {
            const bool clean = resultBox->CheckAndProcessError();
            callback(errorCode == ErrorCode::OK && clean ? ErrorCode::OK : ErrorCode::NetError);
        },
        otherAvatarToken);
}

void MedicalBeautyState::DeleteAvatar(Done callback, std::string /*roleId*/, std::string avatarId,
                                      std::string deleteAvatarSeverCallBackUrl, std::string extParam) {
    try {
        auto request = MakeRef<NetRequireDeleteAvatar>();
        request->roleId = ECUser::instance().curRole().id();
        request->avatarId = std::move(avatarId);
        request->deleteAvatarSeverCallBackUrl = std::move(deleteAvatarSeverCallBackUrl);
        request->extParam = std::move(extParam);
        request->Send([request, callback](bool success) {
            if (!success || !request->resp)
                return callback(ErrorCode::NetError);
            // Empty when the role has no avatar left on the server, and then the shown one has no id there either.
            const std::string& mainAvatarId = request->resp->AvatarId();
            if (!mainAvatarId.empty() && !IsPathComponent(mainAvatarId)) {
                // The avatar is gone all the same; only the server's choice of the main one cannot be taken.
                Log::Error("The server named a main avatar whose id cannot name a folder; it is not taken.");
            } else {
                ECAvatarManager::SetMainAvatarId(mainAvatarId);
            }
            callback(ErrorCode::OK);
        });
    } catch (...) {
        Log::Exception("MedicalBeautyState.DeleteAvatar");
        callback(ErrorCode::NetError);
    }
}

} // namespace SdkApp
