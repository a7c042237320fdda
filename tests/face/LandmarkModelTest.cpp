/*
 * Checks that loading the landmark model reports a missing file and an unreadable one with
 * different errors, and that callers share one instance even when they load at once or through
 * different paths.
 */
#include "tessil/face/LandmarkModel.h"

#include "tests/support/EngineTest.h"

#include <thread>

namespace {

namespace fs = std::filesystem;

/// Where the sample package keeps the model.
std::string SampleModelFolder() {
    // For a binary at /r/b/tests/t this gives /r/b, so the model is looked up under /r/sample. The
    // result ends in a slash because callers append the file name directly.
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    return (build.parent_path() / "sample/package/streaming/corvanta/fd/").string();
}

} // namespace

TEST(LandmarkModelTest, AMissingFileOrOneOfAnotherKindFailsTheLoad) {
    const test::TempFolder folder;
    const std::string path = folder.path().string() + "/";
    EXPECT_THAT([&] { tessil::LandmarkModel::Load(path); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("no landmark model")));
    // The file now exists, so the load must fail on its content instead.
    folder.Write(tessil::LandmarkModel::kFileName, "a model of nothing");
    EXPECT_THAT([&] { tessil::LandmarkModel::Load(path); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("cannot be read")));
}

TEST(LandmarkModelTest, IsLoadedOnceForAllItsUsers) {
    const std::string folder = SampleModelFolder();
    ASSERT_TRUE(fs::exists(folder + tessil::LandmarkModel::kFileName)) << "Build the target \"sample\" first.";
    // Another name for the same file.
    const test::TempFolder other;
    fs::create_symlink(folder + tessil::LandmarkModel::kFileName, other.path() / tessil::LandmarkModel::kFileName);

    std::shared_ptr<const tessil::LandmarkModel> first;
    std::shared_ptr<const tessil::LandmarkModel> second;
    // The two loads may overlap. Each thread writes its own pointer, and the join must come before
    // `first` is read.
    std::thread user([&] { first = tessil::LandmarkModel::Load(folder); });
    second = tessil::LandmarkModel::Load(other.path().string() + "/");
    user.join();
    EXPECT_TRUE(first && first == second);
    // `first` and `second` still own the model here, so this doesn't show whether it outlives its
    // users.
    EXPECT_EQ(tessil::LandmarkModel::Load(folder), first);
}
