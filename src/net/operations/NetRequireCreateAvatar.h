#pragma once

#include "io/DataChunk.h"
#include "net/operations/NetOperation.h"
#include "net/schema/ECDef.h"

#include <array>
#include <map>

class AvatarClothesSuitInstance;
class AvatarDataFieldTrait;
namespace AModules {
class AvatarDataBridge;
}

/// Creates an avatar on the server from what was made on the device. Once the server has named the new avatar, every
/// field that was sent, the textures and the suit are written to that avatar's field cache.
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

    /// Of the textures only the original head texture is sent; the others go straight to the new avatar's cache.
    void TakeoverTexutreDatas(TextureDatas textureDatas) { _TextureDatas = std::move(textureDatas); }

    bool selfBuildMessage() const override { return true; }
    float timeout() const override { return 600; }

private:
    Ref<AIO::Stream> BuildMessage() override;
    void OnResponsed(ErrorCode errorCode, AIO::Stream& response) override;
    void OnDestroy() override;

    void ProcessSuit();
    void Clear();

    TextureDatas _TextureDatas;
    Ref<AModules::AvatarDataBridge> _AvatarDataBridge;
    /// What goes to the new avatar's cache once the server has made it.
    std::map<const AvatarDataFieldTrait*, Ref<AIO::DataChunk>> _DirtyFields;
};
