#pragma once

#include "core/Types.h"
#include "io/IVNSerialization.h"

#include <map>
#include <string>

namespace engine {
class Texture2D;
}

/// Named strings and textures, embedded in hair files. A worker may read one; its textures then reach the GPU when they
/// are first asked for, on the main thread.
class ResourceTable final : public ABase::ObjectReference, public AIO::IVNSerialization {
public:
    std::map<std::string, std::string>& strings() { return _StrMap; }
    const std::map<std::string, std::string>& strings() const { return _StrMap; }

    std::vector<std::string> textureNames() const;
    /// Empty for an unknown name, and after the critical error box when the GPU has no room. The table owns it.
    Handle<engine::Texture2D> GetTexture(const std::string& name);
    /// Takes the texture over, as it looks now.
    void SetTexture(const std::string& name, Owned<engine::Texture2D> texture);

    /// Also destroys the textures.
    void Clear();

    AIO::FileTag headerTag() const override;
    std::uint32_t latestVersion() const override { return 0; }
    void WriteTo(AIO::ABinaryWriter& writer) const override;
    void ReadFrom(AIO::ABinaryReader& reader, const AIO::FileInfo& header) override;

private:
    struct StoredTexture {
        Bytes png;
        Owned<engine::Texture2D> texture;
    };

    void OnDestroy() override { Clear(); }

    std::map<std::string, std::string> _StrMap;
    std::map<std::string, StoredTexture> _TexMap;
};
