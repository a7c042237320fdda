#pragma once

#include "core/Types.h"
#include "tools/content/art/Recipe.h"

namespace Sample {

/// The folders of the package and of the server, filled beside their destination, which they replace only when
/// complete.
class Output {
public:
    explicit Output(std::filesystem::path destination);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    /// Copies hand-written files into the package.
    void CopyToPackage(const std::filesystem::path& folder) const;

    /// A built-in resource, by its name with an extension.
    void Resource(const std::string& name, ByteView bytes) const;
    void JsonResource(const std::string& name, const Json& json) const;

    /// A bundle or raw file of the package, by its asset path with the postfix.
    void Asset(const std::string& path, ByteView bytes) const;

    /// A packaged content: `path` is its asset path without the level and the platform.
    void Content(const std::string& path, ByteView bytes) const;

    /// A file of the system, linked to where it lies rather than copied; `path` is in the streaming-assets folder.
    void StreamingLink(const std::string& path, const std::filesystem::path& target) const;

    void ServerFile(const std::string& path, ByteView bytes) const;
    void ServerContent(const std::string& id, ByteView bytes) const;

    void Commit() const;

private:
    void Write(const std::string& path, ByteView bytes) const;

    std::filesystem::path m_destination;
    std::filesystem::path m_partial;
};

} // namespace Sample
