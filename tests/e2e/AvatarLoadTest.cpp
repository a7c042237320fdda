/*
 * Loads avatars from a sample server through the whole module, and checks that the files it caches
 * save requests without changing the picture, and that damage, faults, interruptions and
 * overlapping commands each end in the expected replies and leave the next load working. A typical
 * test takes a reference picture, destroys the module, starts another over the same data folder
 * and compares pictures, files and request counts. A new module stands for a new process; only
 * KillColdLoad runs a real one. The two parameterised fixtures repeat a scenario at growing
 * distances in frames, so that the second command meets the first load at different stages.
 */
#include "net/schema/AvatarDef.h"
#include "net/schema/ECDef.h"
#include "tests/e2e/SampleTest.h"

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace qn = com::corvantad::qn;
using namespace testing;
using server::Fault;

/// An avatar covers a tenth of the picture and more; two pictures of one differ only by its pose.
constexpr double kVisible = 0.04;
// Four times smaller than kVisible, so no difference can count both as the same picture and as an
// avatar that came or went.
constexpr double kSame = 0.01;

std::vector<std::uint8_t> BytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

/// The files below `folder`, which another process may be changing.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code error;
    // The overloads that take an error code end the walk where ++ would throw, for instance when a
    // folder vanishes under it. The set may then be incomplete, and a missing folder gives an
    // empty one.
    for (fs::recursive_directory_iterator file(folder, error), end; !error && file != end; file.increment(error)) {
        // lexically_relative works on the text of the paths alone, so a file that has been renamed
        // meanwhile cannot make it fail.
        if (!file->is_directory(error))
            files.insert(file->path().lexically_relative(folder));
    }
    return files;
}

class AvatarLoad : public test::SampleTest {
protected:
    // Without an argument this counts the downloads of resources in general, which tests compare
    // before and after a load; an id narrows it to one resource.
    std::size_t Fetches(const std::string& resourceId = "loadResource") const {
        return server.Requests(resourceId).size();
    }
    /// The checksums of the last get-avatar request, by field.
    std::map<int, std::uint32_t> SentCrcs() const {
        // back() needs at least one such request, so a load must have reached the server before
        // this is called.
        const auto request = qn::RequireGetAvatar::ParseFrom(BytesOf(server.Requests("avatar/main").back().body));
        std::map<int, std::uint32_t> crcs;
        for (const auto& pair : request.FieldCRCList())
            crcs[pair.Key()] = pair.Value();
        return crcs;
    }
    qn::AvatarData Stored(const std::string& id) const {
        return qn::AvatarData::ParseFrom(BytesOf(test::ReadFile(sample / "server/avatars" / (id + ".pb"))));
    }
    /// `avatar` with other bytes in one field.
    static qn::AvatarData With(const qn::AvatarData& avatar, int field, const std::string& bytes) {
        auto changed = qn::AvatarData::CreateBuilder();
        changed.AddRangeSPair(avatar.SPairList()).AddRangeIPair(avatar.IPairList());
        for (const qn::KeyValueBytes& pair : avatar.BPairList()) {
            // The old pair is skipped and the new one appended, so the field occurs exactly once,
            // whether or not the avatar had it before.
            if (pair.Key() != field)
                changed.AddBPair(pair);
        }
        return changed.AddBPair(qn::KeyValueBytes::CreateBuilder().SetKey(field).SetValue(BytesOf(bytes)).Build())
            .Build();
    }

    // For example, "resfile" and "jeans-mesh" give content/resfile/jeans-mesh_t0_agl3.bytes.
    fs::path Cached(const std::string& type, const std::string& id) const {
        return persist / "content" / type / (id + "_t0_agl3.bytes");
    }
    std::size_t CachedFileCount() const {
        return FilesIn(persist / "roles").size() + FilesIn(persist / "content").size();
    }
    // Cuts the file in half and keeps its beginning, so a header at the front may still look
    // right.
    static void Damage(const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }
    // Called only after the module has been destroyed, so that nothing is still writing to these
    // folders or holding their content in memory.
    void ForgetCaches() const {
        for (const char* folder : {"content", "roles"})
            fs::remove_all(persist / folder);
    }

    // A module that is already running has to be destroyed first. The new one then has only the
    // files on disk to build on.
    corvanta::Picture LoadInNewProcess() {
        StartAndLogIn();
        EXPECT_TRUE(Loads());
        return Look();
    }
    /// Runs a cold load in the reference host, and kills that once it has written `fileCount` files.
    void KillColdLoad(std::size_t fileCount);
};

void AvatarLoad::KillColdLoad(std::size_t fileCount) {
    const test::TempFolder scripts;
    // The script reaches the host through standard input. Its last line runs a thousand frames
    // after the reply, which keeps the host alive while the files are still being counted.
    const std::string script = scripts.Write("load", R"({"do":"wait","for":{"event":"on3DInitialized"}}
{"type":"System","method":"DepressRender","instanceId":0,"body":{"renderType":1}}
{"type":"User","method":"SetLoginData","instanceId":1,"body":{"roleId":"demo","lastAvatarId":"avatar-1"}}
{"type":"AvatarManager","method":"LoadAndBuildMainAvatar","instanceId":2,"body":{}}
{"do":"wait","for":{"instanceId":2},"seconds":120}
{"do":"frames","count":1000})");
    // exec replaces the shell by the host, so the process id known here is the host's own and the
    // kill below hits it and not a shell around it.
    const std::string command =
        fmt::format("exec '{}' --headless --size 36x64 --package '{}' --data '{}' --config-url {} <'{}' >/dev/null",
                    (test::BuildFolder() / "bin/avatar-host").string(), options.packageFolder, options.dataFolder,
                    server.configUrl(), script);
    // The child of vfork borrows this process's memory and halts it until execl or _exit, so the
    // command is built beforehand and the child does nothing else. _exit leaves out the exit
    // handlers and buffers, which belong to the parent.
    const pid_t host = vfork();
    if (host == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        _exit(1);
    }
    ASSERT_GT(host, 0);
    // The count is polled, so the kill comes at or shortly after fileCount files. With WNOHANG,
    // waitpid returns 0 as long as the host runs; anything else means that it ended on its own and
    // would leave this loop waiting in vain.
    while (CachedFileCount() < fileCount) {
        ASSERT_EQ(waitpid(host, nullptr, WNOHANG), 0) << "The host ended first.";
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // SIGKILL cannot be handled, so the host gets no chance to finish or tidy up its files.
    // Waiting for it ensures that it is gone before the next module opens the same folder.
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
}

TEST_F(AvatarLoad, AColdLoadFillsTheCachesAndTheNextProcessFetchesNothing) {
    StartAndLogIn();
    const corvanta::Picture emptyStage = Look();
    ASSERT_TRUE(Loads());
    const corvanta::Picture cold = Look();
    EXPECT_GT(Difference(cold, emptyStage), kVisible);

    ASSERT_THAT(server.Requests("avatar/main"), SizeIs(1));
    const server::Request request = server.Requests("avatar/main").front();
    EXPECT_EQ(request.Header("x-message-id"), "20001");
    EXPECT_EQ(request.Header("x-session"), "0:demo:1");
    EXPECT_EQ(request.Header("authorization"), "key");
    // Nothing is cached yet, so each field is announced with checksum 0 and the server has to send
    // them all.
    EXPECT_THAT(SentCrcs(), AllOf(SizeIs(206), Each(Pair(_, 0))));
    const std::size_t fetches = Fetches();

    // The files are examined once the module is gone and can no longer change them.
    module.reset();
    EXPECT_THAT(FilesIn(persist / "roles/demo/avatar-1"), IsSupersetOf({"primaryData.obj", "clothesSuit.obj"}));
    const std::set<std::string> contents = FilesIn(persist / "content");
    EXPECT_TRUE(fs::exists(Cached("ecclosetitem", "jeans")));
    // Each content file has a checksum file beside it, so the .crc files make up half: 10 of them
    // would mean 20 files in all.
    EXPECT_EQ(std::ranges::count_if(contents, [](const fs::path& file) { return file.extension() == ".crc"; }) * 2,
              contents.size());

    EXPECT_LT(Difference(LoadInNewProcess(), cold), kSame);
    EXPECT_EQ(Fetches(), fetches);
    // The server leaves out what these match.
    const std::map<int, std::uint32_t> crcs = SentCrcs();
    // The expected checksums are computed with zlib from the server's own bytes. at() throws for a
    // field that the request left out, so a missing one fails the test as well.
    for (const qn::KeyValueBytes& field : Stored("avatar-1").BPairList())
        EXPECT_EQ(crcs.at(field.Key()), crc32_z(0, field.Value().data(), field.Value().size())) << field.Key();
}

TEST_F(AvatarLoad, AWarmLoadLeavesTheCachesAsTheColdOneWroteThemAndShowsTheSamePicture) {
    // Holds the names and the bytes of the files, so one that was added, removed or rewritten
    // differently makes the comparison below fail.
    const auto contents = [this] {
        std::map<std::string, std::string> files;
        for (const std::string& file : FilesIn(persist))
            files[file] = test::ReadFile(persist / file);
        return files;
    };
    const corvanta::Picture cold = LoadInNewProcess();
    module.reset();
    const std::map<std::string, std::string> written = contents();
    // What the garments hide of the jeans is kept with the fields.
    EXPECT_THAT(FilesIn(persist / "roles/demo/avatar-1"), Contains(EndsWith(".visible")));
    // So are the textures drawn from the fields.
    EXPECT_THAT(FilesIn(persist / "roles/demo/avatar-1"), Contains(EndsWith(".drawn")));

    const corvanta::Picture warm = LoadInNewProcess();
    module.reset();
    EXPECT_TRUE(contents() == written);
    EXPECT_TRUE(warm.pixels == cold.pixels);
}

TEST_F(AvatarLoad, ADamagedClosetItemIsRebuiltAndOnlyADamagedResourceIsFetched) {
    const corvanta::Picture intact = LoadInNewProcess();
    const std::size_t fetches = Fetches();

    module.reset();
    // The item is put together from resources that are cached themselves and still intact, so it
    // can be rebuilt without a download.
    Damage(Cached("ecclosetitem", "jeans"));
    EXPECT_LT(Difference(LoadInNewProcess(), intact), kSame);
    EXPECT_EQ(Fetches(), fetches);

    module.reset();
    // The load above has repaired the item, so it is damaged once more: rebuilding it is what
    // reads the mesh. The mesh is then fetched a second time, after the cold load, and nothing
    // else is.
    Damage(Cached("ecclosetitem", "jeans"));
    Damage(Cached("resfile", "jeans-mesh"));
    EXPECT_LT(Difference(LoadInNewProcess(), intact), kSame);
    EXPECT_EQ(Fetches(), fetches + 1);
    EXPECT_EQ(Fetches("jeans-mesh"), 2);
}

TEST_F(AvatarLoad, AKilledColdLoadDoesNotSpoilTheNextStart) {
    const corvanta::Picture intact = LoadInNewProcess();
    module.reset();
    const std::size_t files = CachedFileCount();

    // If a whole load writes 90 files, the host is killed after 1, 30, 60 and 88. The last number
    // stays below the total, so the host is sure to reach it.
    for (const std::size_t fileCount : {std::size_t{1}, files / 3, files * 2 / 3, files - 2}) {
        SCOPED_TRACE(fileCount);
        module.reset();
        ForgetCaches();
        KillColdLoad(fileCount);
        EXPECT_LT(Difference(LoadInNewProcess(), intact), kSame);
    }
}

TEST_F(AvatarLoad, AStalledResourceIsTriedThreeTimesAndOnceMoreAfterTheBox) {
    // The option has to be set before the module starts, and it limits how long each stalled try
    // lasts.
    options.netTimeout = 1.5f;
    StartAndLogIn();
    server.Fail(Fault::Stall(), 3, "jeans-mesh");
    Send(kLoadMain, 1);
    EXPECT_THAT(Until("MessageBox"), SizeIs(1));
    // While the box is open nothing is tried again, so the count stays at three until it is
    // confirmed.
    EXPECT_THAT(Frames(20), IsEmpty());
    EXPECT_EQ(Fetches("jeans-mesh"), 3);

    // Only three answers were set to stall, so the fourth try, which the confirmation starts, gets
    // through.
    Confirm();
    EXPECT_THAT(Until("#1 "), ElementsAre(EndsWith(R"({"resultCode":0})")));
    EXPECT_EQ(Fetches("jeans-mesh"), 4);
}

TEST_F(AvatarLoad, BadDataFailsOnceAndGoodDataLoadsAfterwards) {
    StartAndLogIn();
    const corvanta::Picture emptyStage = Look();
    const qn::AvatarData avatar = Stored("avatar-1");
    // The primary data, the head mesh, the face texture, the shop message of the hair, and the hair's settings, which
    // only the avatar's build reads.
    for (const int field : {0, 3, 5, 15, 16}) {
        // Each round starts from the intact avatar read above, so exactly one field is bad at a
        // time.
        server.Store("avatars/avatar-1.pb", With(avatar, field, "junk that is no file of any kind"));
        EXPECT_FALSE(Loads()) << field;
    }
    server.Store("avatars/avatar-1.pb", avatar);
    EXPECT_TRUE(Loads());
    EXPECT_GT(Difference(Look(), emptyStage), kVisible);
    EXPECT_THAT(Frames(10), IsEmpty());
}

TEST_F(AvatarLoad, AMissingResourceFailsOnceAndLeavesNoItemWithoutItInTheCache) {
    StartAndLogIn();
    const fs::path mesh = server.folder.path() / "content/resfile/jeans-mesh.bytes";
    fs::rename(mesh, mesh.parent_path() / "away");
    Send(kLoadMain, 1);
    // A missing file is reported without the repeated tries that a stalled one gets, as the count
    // at the end shows.
    EXPECT_THAT(Until("#1 "), ElementsAre(StartsWith("CriticalErrorBox"), EndsWith(R"(#1 {"resultCode":-1})")));
    EXPECT_THAT(Frames(10), IsEmpty());
    fs::rename(mesh.parent_path() / "away", mesh);

    EXPECT_TRUE(Loads());
    // One failed request and one good one. Had the item been cached without its mesh, the second
    // load would have used it and the count would have stayed at 1.
    EXPECT_EQ(Fetches("jeans-mesh"), 2);
}

TEST_F(AvatarLoad, ADamagedResourceFailsOnceAndIsFetchedAgain) {
    // Read as the item is built, as it is put on, and as its make-up is read.
    for (const std::string resource : {"jeans-mesh", "hair-ponytail-base", "lipstick-rose-base"}) {
        module.reset();
        ForgetCaches();
        StartAndLogIn();
        // The server's record goes on through all rounds, so each round counts from its own start.
        const std::size_t before = Fetches(resource);
        server.Fail(Fault::Reply({.body = "junk that is no file"}), 1, resource);
        EXPECT_FALSE(Loads()) << resource;
        EXPECT_TRUE(Loads()) << resource;
        // What the good load has cached serves the next process.
        module.reset();
        StartAndLogIn();
        EXPECT_TRUE(Loads()) << resource;
        // The junk and the good copy make two; the load in the new process adds none.
        EXPECT_EQ(Fetches(resource) - before, 2) << resource;
    }
}

TEST_F(AvatarLoad, AnIdThatWouldLeaveTheCacheFailsAndTouchesNoFile) {
    StartAndLogIn("../x");
    // From the role demo, "../x" leads to roles/demo/../x, which is roles/x. With this file there,
    // a load that followed the id would find something to read or overwrite.
    data.Write("corvanta/avatar/roles/x/primaryData.obj", "not the module's");
    const std::set<std::string> files = FilesIn(data.path());

    EXPECT_FALSE(Loads());
    EXPECT_FALSE(Loads(kLoadOther, {{"roleId", "demo"}, {"avatarId", "../x"}, {"syncFields", {0}}}));
    // roles/./x is that same folder again, and roles/../avatar-1 would lie outside roles
    // altogether.
    EXPECT_FALSE(Loads(kLoadOther, {{"roleId", "."}, {"avatarId", "x"}, {"syncFields", {0}}}));
    EXPECT_FALSE(Loads(kLoadOther, {{"roleId", ".."}, {"avatarId", "avatar-1"}}));
    EXPECT_FALSE(Loads(kLoadOther));
    EXPECT_EQ(FilesIn(data.path()), files);
    EXPECT_THAT(server.Requests("avatar/main"), IsEmpty());
}

TEST_F(AvatarLoad, SyncFieldsFetchesJustThoseAgain) {
    StartAndLogIn();
    ASSERT_TRUE(Loads());
    Json body{{"roleId", "demo"}, {"avatarId", "avatar-1"}, {"syncFields", Json::array()}};
    // An empty list asks for no field, so the load is served from the cache and the number of
    // requests stays at 1.
    EXPECT_TRUE(Loads(kLoadOther, body));
    EXPECT_THAT(server.Requests("avatar/main"), SizeIs(1));

    body["syncFields"] = {3};
    // Field 3 is announced with checksum 0, as if it were not cached, while field 0 keeps its real
    // one. That makes the server send the one and leave out the other.
    EXPECT_TRUE(Loads(kLoadOther, body));
    EXPECT_THAT(SentCrcs(), IsSupersetOf({Matcher<std::pair<int, std::uint32_t>>(Pair(3, 0)),
                                          Matcher<std::pair<int, std::uint32_t>>(Pair(0, Ne(0)))}));
}

TEST_F(AvatarLoad, AReloadDoesNotFailWithTheDownloadsOfTheLoadItReplaces) {
    StartAndLogIn();
    server.Fail(Fault::Stall(), 1, "jeans-mesh");
    Send(kLoadMain, 1);
    // Frames run until the download of the mesh has reached the server and stalls there, so the
    // next command surely meets a load in progress.
    while (Fetches("jeans-mesh") == 0)
        ASSERT_THAT(Frames(1), IsEmpty());

    Send(kLoadOther, 2, {{"roleId", "demo"}, {"avatarId", "avatar-1"}, {"syncFields", {0}}});
    EXPECT_THAT(Until("#1 "), ElementsAre(EndsWith(R"({"resultCode":-1})")));
    // The second load waits for the same stalled download and must stay silent, neither failing
    // with the first load nor raising a box.
    EXPECT_THAT(Frames(40), IsEmpty());
    server.ReleaseStalled();
    EXPECT_THAT(Until("#2 "), ElementsAre(EndsWith(R"({"resultCode":0})")));
    // One request served both loads: the second took over the running download and did not start
    // its own.
    EXPECT_EQ(Fetches("jeans-mesh"), 1);
}

/// What the host does to a load that is running.
enum class Interruption { Reload, Unload, Shutdown };

class InterruptedLoad : public AvatarLoad, public WithParamInterface<Interruption> {
protected:
    /// False when the load was over before it could be interrupted.
    bool InterruptAfter(int frameCount) {
        const int id = NextId();
        // The blank after the number keeps "#1 " from matching the reply to command 12.
        const std::string head = fmt::format("#{} ", id);
        const auto isReply = [&head](const std::string& line) { return line.find(head) != std::string::npos; };
        Send(kLoadMain, id);
        for (int frame = 0; frame < frameCount; ++frame) {
            if (std::ranges::any_of(Frames(1), isReply))
                return false;
            // Gives the server and the background work some real time between frames, so that more
            // frames also mean a load that has come further.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }

        Lines said;
        // The interruption waits for replies of its own and takes lines along with them, so the
        // listener records everything that is said meanwhile.
        listener = [&said](const std::string& line) { said.push_back(line); };
        Interrupt();
        // The reply may already have come during the interruption, and waiting for it again would
        // then be in vain.
        if (std::ranges::none_of(said, isReply))
            Until(head);
        // Two more frames would bring out a second reply. The listener is removed afterwards
        // because it refers to the local list.
        Frames(2);
        listener = nullptr;
        EXPECT_THAT(said, Contains(HasSubstr(head)).Times(1));
        EXPECT_THAT(said, Contains(EndsWith(head + R"({"resultCode":-1})")));
        // An interruption by the host is no error to show to the user, so no box may appear.
        EXPECT_THAT(said, Not(Contains(HasSubstr("Box+"))));
        return true;
    }

private:
    void Interrupt() {
        switch (GetParam()) {
        case Interruption::Reload:
            Send(kLoadOther, 1, {{"roleId", "demo"}, {"avatarId", "avatar-1"}, {"syncFields", {0, 3}}});
            EXPECT_THAT(Until("#1 "), Contains(EndsWith(R"(#1 {"resultCode":0})")));
            break;
        case Interruption::Unload: Ask(kUnload, 1, {{"avatarId", "avatar-1"}}); break;
        case Interruption::Shutdown: ShutDownAndResume(); break;
        }
    }
};

// The frames grow by half from round to round, until the load ends first.
TEST_P(InterruptedLoad, FailsOnceAtAnyFrameAndTheNextLoadSucceeds) {
    // The counts run 1, 2, 4, 7, 11, 17 and so on. The added 1 keeps them growing where half of
    // the count rounds down to 0.
    for (int frameCount = 1;; frameCount += 1 + frameCount / 2) {
        SCOPED_TRACE(frameCount);
        module.reset();
        ForgetCaches();
        StartAndLogIn();
        if (!InterruptAfter(frameCount))
            break;
        ASSERT_TRUE(Loads());
    }
}

std::string NameOf(const TestParamInfo<Interruption>& test) {
    // The index is the position in the Values list below, not the value of the enum, so the two
    // lists must keep the same order.
    return std::array{"Reload", "Unload", "Shutdown"}.at(test.index);
}

INSTANTIATE_TEST_SUITE_P(By, InterruptedLoad,
                         Values(Interruption::Reload, Interruption::Unload, Interruption::Shutdown), NameOf);

/// Two loads of one avatar that overlap, named by their commands in the order in which the host sends them.
enum class Overlap { OtherTwice, MainThenOther, OtherThenMain };

class OverlappingLoads : public AvatarLoad, public WithParamInterface<Overlap> {
protected:
    static constexpr const char* kId = "avatar-2";
    static constexpr int kFramesAfter = 20;

    /// A clean load of the avatar, on its own, as the main avatar when a main load takes part.
    void SetUp() override {
        AvatarLoad::SetUp();
        StartAndLogIn(kId);
        emptyStage = Look();
        ASSERT_TRUE(GetParam() == Overlap::OtherTwice ? Loads(kLoadOther, OtherBody()) : Loads());
        // The pose goes on from the reply, so pictures to compare are taken as many frames after it.
        Frames(kFramesAfter);
        alone = Look();
        // If the reference showed no avatar, the later comparisons would pass on an empty stage.
        ASSERT_GT(Difference(alone, emptyStage), kVisible);
    }

    /// Sends the second load `frameCount` frames after the first, in a fresh process with empty caches. False when the
    /// first had answered by then.
    bool SecondAfter(int frameCount) {
        module.reset();
        ForgetCaches();
        StartAndLogIn(kId);
        const int first = NextId();
        const int second = NextId();
        const auto isReply = [](int id) {
            // The text is stored in the returned lambda itself, which is used after this call has
            // ended.
            return [head = fmt::format("#{} ", id)](const std::string& line) {
                return line.find(head) != std::string::npos;
            };
        };
        const bool mainFirst = GetParam() == Overlap::MainThenOther;
        const bool mainSecond = GetParam() == Overlap::OtherThenMain;
        Send(mainFirst ? kLoadMain : kLoadOther, first, mainFirst ? Json::object() : OtherBody());
        Lines said;
        // With a count of 0 no frame runs, and the second load follows directly on the first.
        for (int frame = 0; frame < frameCount; ++frame) {
            const Lines more = Frames(1);
            said.insert(said.end(), more.begin(), more.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (std::ranges::any_of(said, isReply(first)))
            return false;
        Send(mainSecond ? kLoadMain : kLoadOther, second, mainSecond ? Json::object() : OtherBody());
        // Until returns at any line with a '#', and the two replies may come in either order, so
        // this goes on until both are there.
        while (std::ranges::none_of(said, isReply(first)) || std::ranges::none_of(said, isReply(second))) {
            const Lines more = Until("#");
            said.insert(said.end(), more.begin(), more.end());
        }
        // These frames serve twice: they bring out late lines, and they take the pose as far
        // beyond the reply as in the reference picture.
        const Lines later = Frames(kFramesAfter);
        said.insert(said.end(), later.begin(), later.end());
        // The list is exact, so a box, a repeated reply or a failure of either load makes it fail.
        EXPECT_THAT(said, UnorderedElementsAre(EndsWith(fmt::format("#{} {{\"resultCode\":0}}", first)),
                                               EndsWith(fmt::format("#{} {{\"resultCode\":0}}", second))));
        return true;
    }

    /// Whole, and one object: hidden or removed by its id, nothing of it is left in sight.
    void ExpectShownOnce() {
        EXPECT_LT(Difference(Look(), alone), kSame);
        Ask("Avatar+SetProperties", 1, {{"id", kId}, {"flags", 8}, {"visible", false}});
        EXPECT_LT(Difference(Look(), emptyStage), kSame);
        // Shown again before the unload, so that the empty stage at the end is due to the removal
        // and not to the avatar still being hidden.
        Ask("Avatar+SetProperties", 1, {{"id", kId}, {"flags", 8}, {"visible", true}});
        EXPECT_GT(Difference(Look(), emptyStage), kVisible);
        EXPECT_EQ(Call(kUnload, {{"avatarId", kId}}), "{}");
        EXPECT_FALSE(IsRegistered(kId));
        EXPECT_LT(Difference(Look(), emptyStage), kSame);
    }

    static Json OtherBody() { return {{"roleId", "demo"}, {"avatarId", kId}}; }

    corvanta::Picture emptyStage;
    corvanta::Picture alone;
};

// From one batch on, the frames grow by half from round to round, until the first load ends before the second starts.
TEST_P(OverlappingLoads, EachAnswersOnceAndTheAvatarIsShownOnceAndWhole) {
    // The counts run 0, 1, 2, 4, 7, 11 and so on, and end with the round in which the first load
    // has answered before the second is sent.
    for (int frameCount = 0;; frameCount += 1 + frameCount / 2) {
        SCOPED_TRACE(frameCount);
        if (!SecondAfter(frameCount))
            break;
        ExpectShownOnce();
        // The avatar was unloaded just before, so this shows that the overlap left nothing behind
        // that would block another load.
        ASSERT_TRUE(Loads(kLoadOther, OtherBody()));
    }
}

std::string OverlapName(const TestParamInfo<Overlap>& test) {
    return std::array{"OtherTwice", "MainThenOther", "OtherThenMain"}.at(test.index);
}

INSTANTIATE_TEST_SUITE_P(By, OverlappingLoads,
                         Values(Overlap::OtherTwice, Overlap::MainThenOther, Overlap::OtherThenMain), OverlapName);

} // namespace
