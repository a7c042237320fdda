#include "avatar/AvatarEx.h"
#include "document/AvatarData.h"
#include "document/AvatarDataCache.h"
#include "document/AvatarDataDirtyMember.h"
#include "document/TextureSaver.h"
#include "document/entities/AvatarPrimaryDataEntity.h"
#include "document/entities/DetectedFaceShapeDataEntity.h"
#include "document/entities/MeshDiffDataEntity.h"
#include "net/operations/NetRequireCreateAvatar.h"
#include "states/CreateAvatarState.h"
#include "states/StoredFields.h"
#include "wardrobe/AvatarClothesSuitInstance.h"
#include "wardrobe/ECAvatarManager.h"
#include "wardrobe/ECUser.h"

#include <filesystem>

using com::corvantad::qn::ErrorCode;

namespace SdkApp {

namespace {

using TextureDatas = NetRequireCreateAvatar::TextureDatas;
using TextureIndex = AvatarData::TextureIndex;

/// The bytes of an entity that the document may lack.
template <class T>
Ref<AIO::DataChunk> PortableBytesIfAny(const Ref<T>& entity) {
    return entity ? PortableBytes(entity) : nullptr;
}

/// Holds the document until the upload has called back: the main avatar may be unloaded in the meantime.
struct Upload {
    Ref<AvatarData> document;
    std::shared_ptr<TextureDatas> textures;
    CreateAvatarState::CreateCallback callback;
    std::string callbackUrl;
    std::string extParam;

    void Fail(ErrorCode code) const {
        AvatarData::dirtyMembers().setIsUploading(false);
        callback(code, {});
    }
};

/// Moves the garments' masks that the creation's builds kept under its document's draft ids to the uploaded avatar's
/// folder, where its next load finds them: what they are kept for names no avatar, so they stay valid there. What is
/// left under the draft's ids belongs to no avatar any more, so it goes.
void MoveKeptMasks(const AvatarData& document, const std::string& roleId, const std::string& avatarId) {
    namespace fs = std::filesystem;
    if (document.roleId() != CreateAvatarState::kDraftRoleId ||
        document.avatarId() != CreateAvatarState::kDraftAvatarId)
        return;
    try {
        const fs::path draft = AvatarHelper::GetAvatarFieldCacheDir(document.roleId(), document.avatarId(), false);
        const fs::path kept = AvatarHelper::GetAvatarFieldCacheDir(roleId, avatarId, true);
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(draft, error)) {
            const fs::path extension = entry.path().extension();
            if (entry.is_regular_file(error) && (extension == ".drawn" || extension == ".visible"))
                fs::rename(entry.path(), kept / entry.path().filename(), error);
        }
        fs::remove_all(draft, error);
        // And the draft role's, unless something else lies in it.
        fs::remove(draft.parent_path().parent_path(), error);
    } catch (...) {
        Log::Exception("CreateAvatarState.MoveKeptMasks");
    }
}

void Succeed(const Upload& upload, const std::string& roleId, const std::string& avatarId) {
    AvatarData::dirtyMembers().setIsUploading(false);
    MoveKeptMasks(*upload.document, roleId, avatarId);
    upload.document->setIsLocalTemporary(false);
    ECUser::LoginData login = ECUser::lastLoginData();
    login.lastAvatarId = avatarId;
    ECUser::setLastLoginData(std::move(login));
    const Handle<AvatarEx> mainAvatar = ECAvatarManager::mainAvatar();
    // Another avatar that has taken the main one's place meanwhile keeps its own id.
    if (mainAvatar && mainAvatar->avatarData() == upload.document)
        ECAvatarManager::SetMainAvatarId(avatarId);
    else
        upload.document->setAvatarId(avatarId);
    upload.callback(ErrorCode::OK, avatarId);
}

void SendCreateRequest(const Upload& upload) {
    AvatarData& document = *upload.document;
    const auto request = MakeRef<NetRequireCreateAvatar>();
    request->roleId = ECUser::instance().curRole().id();
    request->createAvatarSeverCallBackUrl = upload.callbackUrl;
    request->extParam = upload.extParam;
    request->primaryData = PortableBytes(document.primaryData(), "CreateAvatarState.CreateServerAvatar.primaryData");
    request->TakeoverTexutreDatas(upload.textures);
    request->clothesSuitInstance = document.clothesSuitInstance();
    request->headMeshData = PortableBytesIfAny(document.headMeshData());
    request->eyelashMeshData = PortableBytesIfAny(document.eyelashMeshData());
    request->detectedFaceShapeData = PortableBytesIfAny(document.detectedShapeDataEntity());
    request->Send([request, upload](bool success) {
        if (success && request->resp)
            return Succeed(upload, request->roleId, request->resp->AvatarId());
        upload.textures->fill(nullptr);
        // A body that could not be made never reached the server.
        upload.Fail(request->bodyFailed() ? ErrorCode::MemoryError : ErrorCode::NetError);
    });
}

} // namespace

void CreateAvatarState::ServerCreateAvatar(CreateCallback callback, std::string createAvatarSeverCallBackUrl,
                                           std::string extParam) {
    const Handle<AvatarEx> mainAvatar = ECAvatarManager::mainAvatar();
    Ref<AvatarData> document = mainAvatar ? mainAvatar->avatarData() : nullptr;
    AvatarDataDirtyMember& changes = AvatarData::dirtyMembers();
    // Only an avatar made on the device is created: one that the server holds would come back as a copy, and one
    // shown while a creation has yet to make its own would be stored in place of it.
    if (changes.isUploading() || !document || !document->isLocalTemporary())
        return callback(ErrorCode::NetError, {});

    changes.setIsUploading(true);
    const Upload upload{std::move(document), std::make_shared<TextureDatas>(), std::move(callback),
                        std::move(createAvatarSeverCallBackUrl), std::move(extParam)};
    const auto resultBox =
        std::make_shared<AAsyncRequest::AsyncResultBox>(AAsyncRequest::AsyncResultBox::ErrorActionType::CustomCallback);
    const auto saved = [upload, resultBox](const Ref<AIO::DataChunk>& chunk) {
        const bool clean = resultBox->CheckAndProcessError();
        if (!clean || !chunk || chunk->length() == 0)
            return upload.Fail(ErrorCode::MemoryError);
        (*upload.textures)[static_cast<std::size_t>(TextureIndex::HeadOriginalTex)] = chunk;
        try {
            SendCreateRequest(upload);
        } catch (...) {
            Log::Exception("CreateAvatarState.ServerCreateAvatar");
            upload.Fail(ErrorCode::MemoryError);
        }
    };
    try {
        AModules::TextureSaver::AsyncSaveToDataChunk(resultBox,
                                                     upload.document->GetTexture(TextureIndex::HeadOriginalTex), false,
                                                     AIO::ResourcePlatform::Any, saved);
    } catch (...) {
        Log::Exception("CreateAvatarState.ServerCreateAvatar");
        upload.Fail(ErrorCode::MemoryError);
    }
}

} // namespace SdkApp
