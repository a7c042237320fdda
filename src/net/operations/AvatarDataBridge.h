#pragma once

#include "core/AObject.h"
#include "core/Types.h"

#include <string>

struct AvatarClothesSuitSlotTrait;
namespace ADE {
class AvatarClothesSuitInstanceDataEntity;
}
namespace AIO {
class DataChunk;
class Stream;
} // namespace AIO

namespace AModules {

/// An avatar's server fields on their way into a create or update body, kept by the native library. It holds a
/// reference on each chunk instead of a copy, so a chunk's bytes are read when the body is built.
class AvatarDataBridge final : public ABase::AObject {
public:
    AvatarDataBridge();

    TessilHandle nativeHandle() const override { return _NativeHandle.get(); }

    /// No chunk, or an empty one, is a key without bytes. A key added again keeps its place and takes the new value.
    void AddBinary(std::uint32_t key, const Ref<AIO::DataChunk>& chunk);
    void AddInt(std::uint32_t key, std::uint32_t value);
    void AddString(std::uint32_t key, const std::string& text);
    /// A suit slot's five fields, from its stored item: id, stamp, shop item data, extra document data and, with
    /// `withExtraFile`, the extra file. A slot without an item gives "", 0 and keys without bytes.
    void AddSuitSlot(const AvatarClothesSuitSlotTrait& slot, const ADE::AvatarClothesSuitInstanceDataEntity& suit,
                     bool withExtraFile);

protected:
    void OnDestroy() override { _NativeHandle.Reset(); }

private:
    ABase::NativeRef _NativeHandle;
};

/// The bodies of the avatar requests, written by the native library into read-mode streams. Each throws
/// OutOfMemoryError("Stream.New") when the native library refuses its arguments, which it logs.
namespace PBMessageHelper {

Ref<AIO::Stream> CreateAvatar(const std::string& roleId, const std::string& createAvatarSeverCallBackUrl,
                              const std::string& extParam, const AvatarDataBridge& bag);
/// An empty token is left out.
Ref<AIO::Stream> UpdateAvatar(const std::string& roleId, const std::string& avatarId, const AvatarDataBridge& bag,
                              const std::string& otherAvatarToken);
Ref<AIO::Stream> DeleteAvatar(const std::string& roleId, const std::string& avatarId,
                              const std::string& deleteAvatarSeverCallBackUrl, const std::string& extParam);

} // namespace PBMessageHelper

} // namespace AModules
