#pragma once

#include "io/DataChunk.h"
#include "net/operations/NetOperation.h"
#include "net/schema/ECDef.h"

#include <array>
#include <map>
#include <memory>

class AvatarClothesSuitInstance;
class AvatarDataFieldTrait;
namespace AModules {
class AvatarDataBridge;
}

/// Creates an avatar on the server from what was made on the device. Once the server has named the new avatar, every
/// field that was sent, the textures and the suit are written to that avatar's field cache. An answer whose id cannot
/// name a cache folder fails the request, and nothing is cached.
class NetRequireCreateAvatar final : public NetOperation<com::corvantad::qn::ResponseCreateAvatar> {
public:
    /// One chunk for each document texture, in the document's texture order.
    using TextureDatas = std::array<Ref<AIO::DataChunk>, 8>;

    NetRequireCreateAvatar();
    ~NetRequireCreateAvatar() override;

    std::string roleId;
    /// Passed on to the server, which calls it when the avatar is made.
    std::string createAvatarSeverCallBackUrl;
    std::string extParam;

    // The uploads. The body takes them over; a missing one goes as a field without bytes.
    Ref<AIO::DataChunk> primaryData;
    Ref<AIO::DataChunk> headMeshData;
    Ref<AIO::DataChunk> detectedFaceShapeData;
    Ref<AIO::DataChunk> eyelashMeshData;
    /// The worn suit, whose every slot goes.
    Ref<AvatarClothesSuitInstance> clothesSuitInstance;

    /// Of the textures only the original head texture is sent; the others go straight to the new avatar's cache. The
    /// request empties the slots as it takes them, and all of them when it ends, so the sender may clear them too.
    void TakeoverTexutreDatas(std::shared_ptr<TextureDatas> textureDatas) { _TextureDatas = std::move(textureDatas); }

    bool selfBuildMessage() const override { return true; }
    float timeout() const override { return 600; }

    /// The body. The uploads move into it at the first build that succeeds; a later one sends what that one did.
    Ref<AIO::Stream> BuildMessage() override;
    /// Whether a build of the body has failed, which a failure of the request then stems from.
    bool bodyFailed() const { return _BodyFailed; }

private:
    using DirtyFields = std::map<const AvatarDataFieldTrait*, Ref<AIO::DataChunk>>;

    void OnResponsed(ErrorCode errorCode, AIO::Stream& response) override;
    void OnDestroy() override;

    void FillBag(AModules::AvatarDataBridge& bag, DirtyFields& dirtyFields);
    void ProcessSuit(AModules::AvatarDataBridge& bag, DirtyFields& dirtyFields);
    void TakeOverUploads();
    void Clear();

    std::shared_ptr<TextureDatas> _TextureDatas;
    Ref<AModules::AvatarDataBridge> _AvatarDataBridge;
    /// What goes to the new avatar's cache once the server has made it.
    DirtyFields _DirtyFields;
    bool _BodyFailed = false;
};
