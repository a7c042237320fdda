#pragma once

#include "content/assets/AssetManager.h"
#include "states/CreateAvatarState.h"
#include "tessil/api/face.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "wardrobe/ECAvatarManager.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

/// One of the sample's stand-in photographs, as its file's bytes.
inline std::string Photo(const std::string& name) {
    return test::ReadFile(SampleFolder() / "photos" / name);
}

/// Hands the native library two of the sample's stand-in photographs.
inline void SetPhotos(const std::string& front, const std::string& side) {
    const std::string frontBytes = Photo(front);
    const std::string sideBytes = Photo(side);
    AModules_FaceTexGenerator_SetStillImages(
        reinterpret_cast<const uint8_t*>(frontBytes.data()), static_cast<int32_t>(frontBytes.size()),
        reinterpret_cast<const uint8_t*>(sideBytes.data()), static_cast<int32_t>(sideBytes.size()));
}

/// The creation state over the sample, for a user whose avatar is still to be made.
class AvatarCreationTest : public ShownAvatarTest {
protected:
    /// With `copyServerData` the creation may be uploaded.
    explicit AvatarCreationTest(bool copyServerData = false) : ShownAvatarTest(copyServerData) {}

    void SetUp() override {
        ShownAvatarTest::SetUp();
        ECAvatarManager::RemoveAvatar("");
        avatar = nullptr;
    }
    void TearDown() override {
        AModules_FaceTexGenerator_SetStillImages(nullptr, 0, nullptr, 0);
        ShownAvatarTest::TearDown();
    }

    /// The creation state's calls to the host so far, as method and body.
    std::vector<Json> Outcomes() const {
        std::vector<Json> calls;
        for (const Json& call : host.SentOfType("CreateAvatarState")) {
            if (call["method"] != "ServerCreateAvatar" && call["instanceId"] < 0)
                calls.push_back({{"method", call["method"]}, {"body", call["body"]}});
        }
        return calls;
    }
    /// A good pair runs the whole generation, which takes a minute under the sanitizers.
    bool FramesUntilOutcome() {
        return FramesUntil([&] { return !Outcomes().empty(); }, std::chrono::minutes(5));
    }

    static std::vector<std::string> CachedFiles() {
        std::vector<std::string> files;
        const std::filesystem::path roles = AssetManager::persistDir() + "roles";
        if (std::filesystem::exists(roles)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(roles))
                files.push_back(std::filesystem::relative(entry.path(), roles).string());
        }
        std::ranges::sort(files);
        return files;
    }

    static Json Failed(int reason) { return {{"method", "OnCreationFailed"}, {"body", {{"reason", reason}}}}; }
    static Json Created() { return {{"method", "OnAvatarCreated"}, {"body", Json::object()}}; }
};
