#include "tests/e2e/FolderFiles.h"
#include "tests/e2e/ModuleLog.h"
#include "tests/e2e/SampleTest.h"

#include <zlib.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using namespace testing;
using server::Fault;

/// Two pictures of one avatar differ only by its pose.
constexpr double kSame = 0.01;

std::uint32_t Crc32Of(std::string_view bytes, std::uint32_t before = 0) {
    return crc32_z(before, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

std::string LittleEndian(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

std::size_t Occurrences(const std::string& text, std::string_view word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

/// `file`, a framed file, with its head's CRC made to match whatever its bytes are now.
std::string Resealed(std::string file) {
    constexpr std::size_t kCrcOffset = 28;
    const std::uint32_t crc =
        Crc32Of(std::string_view(file).substr(kCrcOffset + 4), Crc32Of(std::string_view(file).substr(0, kCrcOffset)));
    file.replace(kCrcOffset, 4, LittleEndian(crc));
    return file;
}

/// What the server's answers do to a resource's bytes.
struct Damage {
    const char* name;
    std::string (*change)(const std::string& file);
};

constexpr Damage kDamages[] = {
    {"a page of HTML", [](const std::string&) { return std::string("<html><body>502 Bad Gateway</body></html>"); }},
    {"the first half, with an honest length", [](const std::string& file) { return file.substr(0, file.size() / 2); }},
    {"garbled bytes",
     [](const std::string& file) {
         std::string garbled = file;
         for (std::size_t at = garbled.size() / 3; at < garbled.size(); at += 97)
             garbled[at] = static_cast<char>(garbled[at] ^ 0x5a);
         return garbled;
     }},
};

class DamagedAnswers : public test::SampleTest {
protected:
    /// What a cold load of the main avatar, with a healthy server, shows and leaves behind.
    struct Clean {
        corvanta::Picture picture;
        /// Each resource that it fetched, once.
        std::vector<std::string> resources;
        std::map<std::string, std::string> contents;
    };

    Clean CleanLoad() {
        Clean clean;
        clean.picture = LoadInNewProcess();
        for (const server::Request& request : server.Requests("loadResource"))
            clean.resources.push_back(request.Query("resourceId"));
        std::ranges::sort(clean.resources);
        clean.resources.erase(std::ranges::unique(clean.resources).begin(), clean.resources.end());
        module.reset();
        clean.contents = test::FilesIn(persist / "content");
        return clean;
    }

    corvanta::Picture LoadInNewProcess() {
        StartAndLogIn();
        EXPECT_TRUE(Loads());
        return Look();
    }
    void StartAfresh() {
        module.reset();
        for (const char* folder : {"content", "roles"})
            fs::remove_all(persist / folder);
        StartAndLogIn();
    }
    std::string Served(const std::string& resource) const {
        return test::ReadFile(server.folder.path() / "content/resfile" / (resource + ".bytes"));
    }
    std::size_t Fetches(const std::string& resource) const { return server.Requests(resource).size(); }

    /// Loads the main avatar with the faults set, and expects one answer, -1, and at most one box.
    void ExpectOneFailure() {
        const int id = NextId();
        Send(kLoadMain, id);
        Lines said = Until(fmt::format("#{} ", id));
        const Lines later = Frames(10);
        said.insert(said.end(), later.begin(), later.end());
        EXPECT_THAT(said, Contains(HasSubstr(fmt::format("#{} ", id))).Times(1));
        EXPECT_THAT(said, Contains(EndsWith(fmt::format("#{} {{\"resultCode\":-1}}", id))));
        EXPECT_THAT(said, Contains(HasSubstr("Box+")).Times(Le(1)));
    }

    /// Loads in a new process over `file`, written as the cache file `name` with a side file that matches it, and
    /// expects the clean picture. Returns what the module logged.
    std::string LoadOverCachedFile(const std::string& name, const std::string& file, const Clean& clean) {
        module.reset();
        data.Write("corvanta/avatar/content/" + name, file);
        data.Write("corvanta/avatar/content/" + fs::path(name).replace_extension(".crc").string(),
                   LittleEndian(Crc32Of(file)));
        const test::ModuleLog moduleLog;
        EXPECT_LT(Difference(LoadInNewProcess(), clean.picture), kSame);
        module.reset();
        return moduleLog.Text();
    }

    /// A healthy load in this process and one in the next show the clean picture, and leave the clean cache behind.
    void ExpectWholeAgain(const Clean& clean) {
        EXPECT_TRUE(Loads());
        EXPECT_LT(Difference(Look(), clean.picture), kSame);
        module.reset();
        EXPECT_LT(Difference(LoadInNewProcess(), clean.picture), kSame);
        module.reset();
        EXPECT_THAT(test::Differences(test::FilesIn(persist / "content"), clean.contents), IsEmpty());
    }
};

TEST_F(DamagedAnswers, EmptyBodiesForEveryResourceFailOneLoadAndLeaveTheNextWhole) {
    const Clean clean = CleanLoad();
    StartAfresh();
    for (const std::string& resource : clean.resources)
        server.Fail(Fault::Reply({}), 1, resource);
    ExpectOneFailure();
    for (const std::string& resource : clean.resources)
        ASSERT_EQ(Fetches(resource), 2) << resource << " was not asked for, so its fault is left for a later load.";

    ExpectWholeAgain(clean);
}

TEST_F(DamagedAnswers, DamagedBodiesForSeveralResourcesAtOnceLeaveNothingThatALaterLoadTripsOver) {
    const Clean clean = CleanLoad();
    // Of every item, and read at every stage: as the item is built, as it is put on and as its make-up is read.
    std::vector<std::string> damaged;
    for (std::size_t i = 0; i < clean.resources.size(); i += 3)
        damaged.push_back(clean.resources[i]);
    ASSERT_GE(damaged.size(), 5);

    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        StartAfresh();
        std::map<std::string, std::size_t> fetches;
        for (const std::string& resource : damaged) {
            server.Fail(Fault::Reply({.body = damage.change(Served(resource))}), 1, resource);
            fetches[resource] = Fetches(resource);
        }
        ExpectOneFailure();
        for (const std::string& resource : damaged)
            ASSERT_EQ(Fetches(resource), fetches[resource] + 1) << resource;

        ExpectWholeAgain(clean);
    }
}

/// A cached file, whose pair is valid, that the reader refuses; and a word of the reason that the log gives.
struct Unreadable {
    const char* name;
    std::string file;
    const char* reason;
};

/// Versions of `intact`, a framed file, that every reader refuses.
std::vector<Unreadable> UnreadableCopies(const std::string& intact, const char* unknownVersion,
                                         const char* unparsable) {
    return {
        {"a version that the reader does not know",
         Resealed(intact.substr(0, 16) + LittleEndian(9999) + intact.substr(20)), unknownVersion},
        {"a body that does not parse", Resealed(intact.substr(0, 32) + std::string(intact.size() - 32, '\x7f')),
         unparsable},
    };
}

TEST_F(DamagedAnswers, AnUnreadableCachedClosetItemIsLoggedRemovedAndFetchedAgainOnce) {
    const Clean clean = CleanLoad();
    const std::string item = "ecclosetitem/jeans_t0_agl3.bytes";
    const fs::path path = persist / "content" / item;
    const std::string intact = clean.contents.at(item);
    ASSERT_GT(intact.size(), 32);

    for (const Unreadable& c : UnreadableCopies(intact, "format not match data", "File corrupted")) {
        SCOPED_TRACE(c.name);
        const std::size_t fetches = server.Requests("loadResource").size();
        const std::string log = LoadOverCachedFile(item, c.file, clean);
        EXPECT_THAT(log, HasSubstr(fmt::format("The cached closet item {} cannot be read", path.string())));
        EXPECT_THAT(log, HasSubstr(c.reason));
        EXPECT_EQ(Occurrences(log, "cannot be read"), 1);
        // Rebuilt from its message and the resources that are cached.
        EXPECT_EQ(test::ReadFile(path), intact);
        EXPECT_EQ(server.Requests("loadResource").size(), fetches);
    }
}

TEST_F(DamagedAnswers, AnUnreadableCachedResourceIsLoggedRemovedAndFetchedAgainOnce) {
    const Clean clean = CleanLoad();
    // A mesh is read as its item is built; a hair's base file only as the hair is put on.
    struct Case {
        std::string item, resource;
        /// What the resource's reader says of a version that it does not know, and of a body that does not parse.
        const char *unknownVersion, *unparsable;
    };
    for (const auto& [item, resource, unknownVersion, unparsable] :
         {Case{"jeans", "jeans-mesh", "version 9999", "LoadFromDataChunk wrong"},
          Case{"hair-ponytail", "hair-ponytail-base", "avthair_ in ReadObject format not match data",
               "ReadNativeEmbededObject wrong"}}) {
        SCOPED_TRACE(resource);
        // The item is built anew, and so reads the resource from its cache file.
        const std::string itemFile = "ecclosetitem/" + item + "_t0_agl3";
        ASSERT_TRUE(clean.contents.contains(itemFile + ".bytes"));
        const std::string cached = "resfile/" + resource + "_t0_agl3.bytes";
        const fs::path path = persist / "content" / cached;
        const std::string intact = clean.contents.at(cached);
        ASSERT_GT(intact.size(), 32);

        for (const Unreadable& c : UnreadableCopies(intact, unknownVersion, unparsable)) {
            SCOPED_TRACE(c.name);
            for (const char* extension : {".bytes", ".crc"})
                fs::remove(persist / "content" / (itemFile + extension));
            const std::size_t fetches = Fetches(resource);
            const std::string log = LoadOverCachedFile(cached, c.file, clean);
            EXPECT_THAT(log, HasSubstr(fmt::format("The cached resource {} cannot be read, so it is fetched again: ",
                                                   path.string())));
            EXPECT_THAT(log, HasSubstr(c.reason));
            EXPECT_EQ(Occurrences(log, "cannot be read"), 1);
            EXPECT_EQ(Fetches(resource), fetches + 1);
            EXPECT_THAT(test::Differences(test::FilesIn(persist / "content"), clean.contents), IsEmpty());
        }
    }
}

} // namespace
