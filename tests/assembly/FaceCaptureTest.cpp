// The native capture alone, through its C interface, over the sample's landmark model.

#include "engine/base/NameHash.h"
#include "tessil/api/data.h"
#include "tessil/api/face_motion.h"
#include "tessil/api/shaping.h"
#include "tessil/face/FaceTracker.h"
#include "tests/assembly/ShownAvatarTest.h"
#include "tests/support/EngineTest.h"

#include <thread>

namespace {

namespace fs = std::filesystem;

class FaceCaptureTest : public test::EngineTest {
protected:
    FaceCaptureTest() {
        AvatarConfig_Initialize(
            nullptr, 0, [](const char* name) { return engine::NameHash(name); }, 1024, 1024);
        AModules_FaceMotion_SetModelFolder((SampleFolder() / "package/streaming/corvanta/fd/").c_str());
        weights = ADE_IDParameterTable_New();
    }
    ~FaceCaptureTest() override {
        AModules_FaceMotion_SetCameraFolder(nullptr);
        AModules_FaceMotion_SetModelFolder(nullptr);
        Object_UnRef(weights);
    }

    /// Calls GetWeights, as each physics step does, until it gives fresh weights. The capture loads the landmark
    /// model first, a second or two here and many times that under an emulator on a busy machine.
    bool UntilFresh(TessilHandle motion, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (AModules_FaceMotion_GetWeights(motion))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    TessilHandle weights = nullptr;
    test::TempFolder camera;
};

} // namespace

TEST_F(FaceCaptureTest, FailsForAnotherCameraOrWithoutAFolder) {
    EXPECT_FALSE(AModules_FaceMotion_New(weights, "1", 1, 640, 640, 15));
    AModules_FaceMotion_SetCameraFolder((camera.path() / "missing").c_str());
    EXPECT_FALSE(AModules_FaceMotion_New(weights, "1", 1, 640, 640, 15));
    AModules_FaceMotion_SetCameraFolder(camera.path().c_str());
    EXPECT_FALSE(AModules_FaceMotion_New(weights, "0", 1, 640, 640, 15));
    EXPECT_FALSE(AModules_FaceMotion_New(weights, "1", 1, 640, 640, 0));
    TessilHandle motion = AModules_FaceMotion_New(weights, "1", 1, 640, 640, 15);
    ASSERT_TRUE(motion);
    // A folder without pictures blocks nobody.
    AModules_FaceMotion_Enable(motion, nullptr);
    EXPECT_FALSE(UntilFresh(motion, std::chrono::milliseconds(300)));
    EXPECT_FALSE(AModules_FaceMotion_GetRotation(motion));
    EXPECT_FALSE(AModules_FaceMotion_GetAlignmetns(motion));
    AModules_FaceMotion_Close(motion);
    Object_UnRef(motion);
}

TEST_F(FaceCaptureTest, PublishesWeightsRotationAndScreenPointsOnlyOnTheCallingThreadAndOnlyWhileEnabled) {
    fs::copy_file(SampleFolder() / "photos/front.png", camera.path() / "b.png");
    camera.Write("a.jpg", "not a picture");
    camera.Write("c.txt", "not a picture either");
    AModules_FaceMotion_SetCameraFolder(camera.path().c_str());
    TessilHandle motion = AModules_FaceMotion_New(weights, "1", 1, 640, 640, 15);
    ASSERT_TRUE(motion);
    AModules_FaceMotion_SetScreenSize(motion, 720, 1280);

    // Nothing arrives before it is enabled.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(AModules_FaceMotion_GetWeights(motion));
    AModules_FaceMotion_Enable(motion, nullptr);
    ASSERT_TRUE(UntilFresh(motion));
    // One result is fresh once.
    EXPECT_FALSE(AModules_FaceMotion_GetWeights(motion));
    ASSERT_TRUE(AModules_FaceMotion_GetRotation(motion));
    const float* points = AModules_FaceMotion_GetAlignmetns(motion);
    ASSERT_TRUE(points);
    for (size_t i = 0; i < 2 * tessil::kFaceMotionPoints; i += 2) {
        EXPECT_TRUE(points[i] >= 0 && points[i] <= 720) << i;
        EXPECT_TRUE(points[i + 1] >= 0 && points[i + 1] <= 1280) << i;
    }
    // Mirrored: the jaw starts on the screen's right.
    EXPECT_GT(points[0], points[32]);
    EXPECT_EQ(ADE_IDParameterTable_GetParamCount(weights, 0), tessil::kFaceMotionShapes.size());

    // Paused, it delivers nothing more; resumed, it goes on.
    AModules_FaceMotion_Disable(motion);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    AModules_FaceMotion_GetWeights(motion);
    EXPECT_FALSE(UntilFresh(motion, std::chrono::milliseconds(400)));
    AModules_FaceMotion_Enable(motion, nullptr);
    EXPECT_TRUE(UntilFresh(motion));

    AModules_FaceMotion_Close(motion);
    AModules_FaceMotion_Close(motion);
    EXPECT_FALSE(AModules_FaceMotion_GetWeights(motion));
    Object_UnRef(motion);
}
