#pragma once

#include "tools/server/DataFolder.h"
#include "tools/server/Exchange.h"

#include <mutex>
#include <optional>

namespace server {

/// What the avatar, shop and resource servers answer, apart from HTTP. See docs/server.md.
class Services {
public:
    Services(DataFolder data, std::string baseUrl, std::optional<std::string> token);

    Answer Handle(const Request& request) const;

private:
    Answer Configuration(const Request& request) const;
    Answer ContentFile(const Request& request) const;
    Answer RawFile(const Request& request) const;
    Answer AvatarService(const Request& request) const;
    Answer CreateAvatar(const Request& request) const;
    Answer GetAvatar(const Request& request) const;
    Answer UpdateAvatar(const Request& request) const;
    Answer DeleteAvatar(const Request& request) const;
    Answer GetSku(const Request& request) const;

    DataFolder m_data;
    std::string m_baseUrl;
    std::optional<std::string> m_token;
    /// Held by whatever changes the avatars, from its first read to its last write.
    mutable std::mutex m_writing;
};

} // namespace server
