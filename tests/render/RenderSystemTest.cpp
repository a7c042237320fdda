/*
 * Pins the grade given to GPU names and the colour temperature given to device strings, then
 * starts the render system to see how shadows, technique level and resource names come out. The
 * string tests need no scene, one test uses the scene of RenderTest, and the last builds its own
 * engine for each GPU name.
 */
#include "render/ARenderSystem.h"
#include "tests/render/RenderTest.h"

namespace {

using ARenderSystem::GPUGrade;
using RenderSystemTest = test::RenderTest;

TEST(GpuGrading, NamesAreGradedByFamilyAndModel) {
    // Neighbouring numbers mark the limits: 539 is Low and 540 Medium, 620 Low and 621 Medium, 629
    // Medium and 630 High. Suffixes and case count too: 540v2 is Low, while 642L and the
    // lower-case Mali name get no grade.
    const std::pair<const char*, std::optional<GPUGrade>> cases[] = {
        {"Mali-T880", GPUGrade::Low},          {"ARM Mali-G52 MC2", GPUGrade::Low},
        {"Mali-G75", GPUGrade::Low},           {"Mali-G76 ", GPUGrade::High},
        {"Mali-G76 MC4", std::nullopt},        {"Adreno (TM) 430", GPUGrade::Low},
        {"Adreno (TM) 539", GPUGrade::Low},    {"Adreno (TM) 540", GPUGrade::Medium},
        {"Adreno (TM) 540v2", GPUGrade::Low},  {"Adreno (TM) 620", GPUGrade::Low},
        {"Adreno (TM) 621", GPUGrade::Medium}, {"Adreno (TM) 629", GPUGrade::Medium},
        {"Adreno (TM) 630", GPUGrade::High},   {"Adreno (TM) 642L", std::nullopt},
        {"mali-t880", std::nullopt},
    };
    for (const auto& [name, grade] : cases)
        EXPECT_EQ(ARenderSystem::GradeOfGpu(name), grade) << name;
    EXPECT_EQ(ARenderSystem::ColorTemperatureOf("Android 9 (HUAWEI/nubia)"), 0.7f);
    EXPECT_EQ(ARenderSystem::ColorTemperatureOf("Nubia"), 0.25f);
}

TEST_F(RenderSystemTest, AnUnknownGpuKeepsItsShadowsAndTakesTheLightestContent) {
    ARenderSystem::Initialize();
    EXPECT_TRUE(FramesUntil(ARenderSystem::isInitialized));
    // Grade and technique level are separate results: here the grade is High while the level is
    // Lowest.
    EXPECT_EQ(ARenderSystem::gpuGrade(), GPUGrade::High);
    EXPECT_EQ(ARenderSystem::techniqueLevel(), AIO::ResourceTechniqueLevel::Lowest);
    EXPECT_TRUE(CustomLightManager::isShadowOpened());
    EXPECT_EQ(ARenderSystem::GetResourceNameByPlatform("ad/sa"), "ad/sa_agl3");
}

TEST(RenderSystem, AWeakGpuLosesItsShadows) {
    // Both GPUs lose their shadows, but only the one graded Low drops to the lowest level; the
    // Adreno 540 is Medium.
    for (const auto& [name, lowest] : {std::pair("Mali-T880", true), std::pair("Adreno (TM) 540", false)}) {
        // The engine lives for one pass of the loop, so the second name does not meet the first
        // one's engine.
        const engine::Engine running({}, {.gpuName = name});
        Node::Create("CustomLightRoot")->AddComponent<CustomLightManager>();
        ARenderSystem::Initialize();
        // No frame runs after Initialize, so these results must be in place when it returns.
        EXPECT_FALSE(CustomLightManager::isShadowOpened());
        EXPECT_EQ(engine::Shader::globals().IsKeywordEnabled("_KEYWORD_GLOBAL_ADAPT_LOWEST_LEVEL_GPU"), lowest);
        EXPECT_EQ(ARenderSystem::techniqueLevel() == AIO::ResourceTechniqueLevel::Lowest, lowest);
    }
}

} // namespace
