/*
 * Checks stored preferences across an engine restart and which names a text resource answers to.
 */
#include "engine/platform/Preferences.h"
#include "engine/platform/Resources.h"
#include "tests/support/EngineTest.h"

namespace engine {
namespace {

using PlatformTest = test::EngineTest;

TEST_F(PlatformTest, PreferencesOutliveTheEngineAndADamagedFileReadsAsEmpty) {
    data.Write("preferences.json", "{ damaged");
    // The file does not parse, so the key is missing and the default comes back.
    EXPECT_EQ(Preferences::GetString("key", "none"), "none");
    Preferences::SetString("key", "value");
    Restart();
    EXPECT_EQ(Preferences::GetString("key"), "value");
}

TEST_F(PlatformTest, ResourcesAreFoundWithOrWithoutExtensionAndOnlyInsideThePackage) {
    package.Write("resources/Config/table.json", "inside");
    const std::string outside = package.Write("secret.txt", "outside");
    EXPECT_EQ(Resources::LoadText("Config/table"), "inside");
    EXPECT_EQ(Resources::LoadText("Config/table.json"), "inside");
    // A folder, a part of a file name, a step out of the resource folder and the path of a file
    // outside all find nothing.
    for (const std::string& name :
         {std::string("Config"), std::string("Config/tab"), std::string("../secret.txt"), outside})
        EXPECT_FALSE(Resources::LoadText(name)) << name;
}

} // namespace
} // namespace engine
