#pragma once

#include "io/ASerialization.h"

namespace SdkApp {

/// A document's entity in the bytes that the server stores for every avatar, whatever the device.
template <class T>
Ref<AIO::DataChunk> PortableBytes(const Ref<T>& entity, std::string_view debugText = {}) {
    return AIO::ASerialization::SaveToDataChunk(entity, AIO::ResourcePlatform::Any, AIO::FileInfo::EncryptMethod::None,
                                                true, debugText);
}

} // namespace SdkApp
