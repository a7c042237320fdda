/*
 * Plays the pictures of a folder as a camera feed, looks for a face in them on a capture thread
 * and hands the results to the caller through C functions. The folders are set first, since
 * creating a motion copies them; its thread then sleeps until it is enabled. Each round reads one
 * picture, tracks it and leaves a result in a slot shared under a mutex.
 * AModules_FaceMotion_GetWeights empties that slot into the weights table and the rotation and
 * point buffers, so it has to be called before the rotation and points are read.
 */
#include "tessil/api/face_motion.h"
#include "tessil/core/Object.h"
#include "tessil/data/PrimaryData.h"
#include "tessil/face/FaceTracker.h"
#include "tessil/face/Photos.h"
#include "tessil/shaping/AvatarConfig.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace tessil {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The only camera there is, the front one.
constexpr std::string_view kCameraId = "1";

// The setters write both folders under the mutex and AModules_FaceMotion_New copies them under it,
// so a later change reaches only motions created afterwards.
struct CameraSettings {
    std::mutex mutex;
    std::string folder;
    std::string modelFolder;
};

CameraSettings& cameraSettings() {
    // Never destroyed: a capture thread may still read it while the process exits.
    static auto& instance = *new CameraSettings;
    return instance;
}

/// The PNG and JPEG files of `folder` in name order; none when it cannot be read.
std::vector<fs::path> Pictures(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code failed;
    // With an error code, a folder that cannot be opened gives an end iterator instead of a throw,
    // so the list stays empty.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
        std::string extension = entry.path().extension().string();
        // Lets ".JPG" match ".jpg". The unsigned char matters, as std::tolower is undefined for
        // negative values.
        std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file(failed) && (extension == ".png" || extension == ".jpg" || extension == ".jpeg"))
            files.push_back(entry.path());
    }
    // Directory iteration has no set order. The sort compares text, so "frame10.png" comes before
    // "frame2.png" unless the numbers are padded with zeros.
    std::ranges::sort(files);
    return files;
}

std::optional<GreyImage> ReadFrame(const fs::path& file, uint32_t width, uint32_t height) {
    std::ifstream stream(file, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    std::optional<RgbImage> picture = DecodePhoto(bytes);
    if (!picture)
        return std::nullopt;
    return ScaleToFit(ToGrey(*picture), width, height);
}

/// What the capture thread and the main thread share. The thread writes only `found`.
struct CaptureState {
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;
    bool closing = false;
    struct Found {
        FaceMotionResult face;
        // The size of the frame that was tracked, which Publish needs to map its points to the
        // screen.
        uint32_t frameWidth = 0;
        uint32_t frameHeight = 0;
    };
    // Holds one result at most: a newer one replaces one that was not fetched, and Publish leaves
    // it empty.
    std::optional<Found> found;
};

// The thread gets the shared state and its own copies of the settings, never the object itself, so
// the weights table and the result buffers need no lock. They belong to the thread that calls
// Publish.
class FaceMotion final : public Object {
public:
    FaceMotion(Ptr<DataObject<ParameterTable>> weights, fs::path folder, std::string modelFolder, uint32_t width,
               uint32_t height, uint32_t framesPerSecond)
        : m_weights(std::move(weights)), m_state(std::make_shared<CaptureState>()),
          m_thread(Capture, m_state, std::move(folder), std::move(modelFolder), width, height, framesPerSecond) {}
    ~FaceMotion() override { Close(); }

    void Enable() {
        const std::scoped_lock lock(m_state->mutex);
        m_state->running = true;
        m_state->wake.notify_all();
    }
    /// What was found before the pause is dropped with what is found while the frame in hand is read.
    void Disable() {
        const std::scoped_lock lock(m_state->mutex);
        m_state->running = false;
        m_state->found.reset();
    }
    // Final, as nothing resets `closing`: enabling afterwards has no effect. It waits for the
    // picture in hand to be finished. A second call, such as the destructor's, finds nothing to
    // join.
    void Close() {
        {
            // Released before the join, because the capture thread needs this mutex to see
            // `closing`; holding it would deadlock.
            const std::scoped_lock lock(m_state->mutex);
            m_state->closing = true;
            m_state->found.reset();
            m_state->wake.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }
    // Until both sizes are above zero, Publish uses the frame's own size instead.
    void SetScreenSize(uint32_t width, uint32_t height) { m_screen = {float(width), float(height)}; }

    /// Main thread: the table and the result buffers are written here only.
    bool Publish() {
        std::optional<CaptureState::Found> found;
        {
            const std::scoped_lock lock(m_state->mutex);
            // Taking the result out keeps the lock short and makes each one count once: the next
            // call returns false until another face is found.
            found.swap(m_state->found);
        }
        if (!found)
            return false;
        ParameterTable& table = m_weights->edit();
        for (size_t i = 0; i < kFaceMotionShapes.size(); ++i)
            table.bytes[NameHash(std::string(kFaceMotionShapes[i]))] = found->face.weights[i];
        // A face without a rotation makes rotation() null again, whereas points() stays set after
        // the first result.
        m_hasRotation = found->face.rotation.has_value();
        if (m_hasRotation)
            m_rotation = *found->face.rotation;
        const glm::vec2 screen = m_screen.x > 0 && m_screen.y > 0
                                     ? m_screen
                                     : glm::vec2(float(found->frameWidth), float(found->frameHeight));
        for (size_t i = 0; i < kFaceMotionPoints; ++i) {
            const FacePoint point = ToScreen(found->face.points[i], float(found->frameWidth), float(found->frameHeight),
                                             screen.x, screen.y);
            // Stored as x, y pairs: point 3 is at 6 and 7.
            m_points[2 * i] = point.x;
            m_points[2 * i + 1] = point.y;
        }
        m_hasPoints = true;
        return true;
    }
    const float* rotation() const { return m_hasRotation ? m_rotation.data() : nullptr; }
    const float* points() const { return m_hasPoints ? m_points.data() : nullptr; }

private:
    /// The capture thread: one picture each period while running, the next one in name order, looping.
    static void Capture(std::shared_ptr<CaptureState> state, fs::path folder, std::string modelFolder, uint32_t width,
                        uint32_t height, uint32_t framesPerSecond) {
        // 25 frames a second give 40 ms. The rate must not be zero, which AModules_FaceMotion_New
        // checks.
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
        // Loaded here in the first round after enabling, so creating a motion does not wait for
        // the model.
        std::optional<FaceTracker> tracker;
        // Set before the load is tried, so that a load that throws is not tried again every
        // period.
        bool modelMissing = false;
        std::vector<fs::path> files;
        size_t next = 0;
        Clock::time_point due = Clock::now();
        for (;;) {
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->closing || state->running; });
                if (state->closing)
                    return;
                // A pause waits out no period of its own.
                if (state->wake.wait_until(lock, due, [&] { return state->closing || !state->running; })) {
                    if (state->closing)
                        return;
                    continue;
                }
            }
            // Slow rounds build up no backlog. With a 40 ms period, a round that starts at 0 and
            // takes 100 ms leaves the next due at 40; that one starts at 100 and sets max(80, 100)
            // = 100, not a time already past.
            due = std::max(due + period, Clock::now());
            try {
                if (!tracker && !modelMissing) {
                    // Said once: the capture goes on without finding a face.
                    modelMissing = true;
                    tracker.emplace(LandmarkModel::Load(modelFolder));
                }
                if (!tracker)
                    continue;
                // The folder is listed again after each pass, so pictures added meanwhile join the
                // next one, and an empty folder is looked at again every period.
                if (next >= files.size()) {
                    files = Pictures(folder);
                    next = 0;
                }
                if (files.empty())
                    continue;
                // `next` moves on before the read, so a picture that fails is passed over rather
                // than retried at once.
                const std::optional<GreyImage> frame = ReadFrame(files[next++], width, height);
                std::optional<FaceMotionResult> face = frame ? tracker->Track(*frame) : std::nullopt;
                if (!face)
                    continue;
                const std::scoped_lock lock(state->mutex);
                // Tracking ran without the lock, so a pause or close may have come meanwhile; its
                // result must not refill the slot they emptied.
                if (state->running && !state->closing)
                    state->found = CaptureState::Found{*face, frame->width, frame->height};
            } catch (...) {
                ReportCurrentError();
            }
        }
    }

    Ptr<DataObject<ParameterTable>> m_weights;
    std::shared_ptr<CaptureState> m_state;
    std::array<float, 3> m_rotation{};
    std::array<float, 2 * kFaceMotionPoints> m_points{};
    bool m_hasRotation = false;
    bool m_hasPoints = false;
    glm::vec2 m_screen{0};
    // Declared last because members are initialised in this order: the thread starts with a copy
    // of m_state, which must exist by then.
    std::thread m_thread;
};

} // namespace
} // namespace tessil

using namespace tessil;

void AModules_FaceMotion_SetCameraFolder(const char* folder) {
    Guard([&] {
        const std::scoped_lock lock(cameraSettings().mutex);
        cameraSettings().folder = folder ? folder : "";
    });
}

void AModules_FaceMotion_SetModelFolder(const char* folder) {
    Guard([&] {
        const std::scoped_lock lock(cameraSettings().mutex);
        cameraSettings().modelFolder = folder ? folder : "";
    });
}

TessilHandle AModules_FaceMotion_New(TessilHandle weights, const char* cameraId, int32_t /*frontFacing*/,
                                     uint32_t width, uint32_t height, uint32_t framesPerSecond) {
    return Guard([&]() -> TessilHandle {
        if (!cameraId || cameraId != kCameraId || width == 0 || height == 0 || framesPerSecond == 0)
            return nullptr;
        std::string folder;
        std::string modelFolder;
        {
            const std::scoped_lock lock(cameraSettings().mutex);
            folder = cameraSettings().folder;
            modelFolder = cameraSettings().modelFolder;
        }
        // Only the picture folder is checked here. A model that cannot be loaded shows up later,
        // on the capture thread.
        std::error_code missing;
        if (folder.empty() || !fs::is_directory(folder, missing))
            return nullptr;
        return New<FaceMotion>(Ptr(&Cast<DataObject<ParameterTable>>(weights)), fs::path(folder),
                               std::move(modelFolder), width, height, framesPerSecond)
            .Detach();
    });
}

void AModules_FaceMotion_Enable(TessilHandle motion, TessilHandle /*avatarData*/) {
    Guard([&] { Cast<FaceMotion>(motion).Enable(); });
}

void AModules_FaceMotion_Disable(TessilHandle motion) {
    Guard([&] { Cast<FaceMotion>(motion).Disable(); });
}

void AModules_FaceMotion_Close(TessilHandle motion) {
    Guard([&] { Cast<FaceMotion>(motion).Close(); });
}

void AModules_FaceMotion_SetScreenSize(TessilHandle motion, uint32_t width, uint32_t height) {
    Guard([&] { Cast<FaceMotion>(motion).SetScreenSize(width, height); });
}

// The pointer returned is the motion itself and serves as a sign that a new result was published;
// the weights are in the table given to AModules_FaceMotion_New. Null means nothing new, and the
// earlier values stay.
const void* AModules_FaceMotion_GetWeights(TessilHandle motion) {
    return Guard([&]() -> const void* {
        FaceMotion& capture = Cast<FaceMotion>(motion);
        return capture.Publish() ? &capture : nullptr;
    });
}

// Points into the motion's own buffer, which the next published result may overwrite, and is valid
// only as long as the motion lives.
const float* AModules_FaceMotion_GetRotation(TessilHandle motion) {
    return Guard([&] { return Cast<FaceMotion>(motion).rotation(); });
}

const float* AModules_FaceMotion_GetAlignmetns(TessilHandle motion) {
    return Guard([&] { return Cast<FaceMotion>(motion).points(); });
}
