#include "tests/e2e/FolderFiles.h"
#include "tests/e2e/ModuleLog.h"
#include "tests/e2e/SampleTest.h"

#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace testing;
using server::Fault;
using test::Files;

/// Two pictures of one avatar, taken as long after their loads, differ by no more than this.
constexpr double kSame = 0.01;
/// Long enough for the retries of a stalled request, short enough to keep the stalls brief.
constexpr float kNetTimeout = 1.0f;
/// A fault stays until it is lifted.
constexpr int kEvery = 1000;
/// Longer than a stalled request takes to be tried again.
constexpr auto kQuiet = std::chrono::milliseconds(1200);
/// How long a failed operation may take to answer after its box.
constexpr auto kAnswerAfterBox = std::chrono::seconds(3);

/// What a proxy or a captive portal sends in place of the file.
constexpr const char* kHtmlPage = "<!DOCTYPE html>\n<html><head><title>503 Service Unavailable</title></head>\n"
                                  "<body><h1>Service Unavailable</h1><p>Please try again later.</p></body></html>\n";

/// One way for the server to answer badly, and what a warning or an error in the log says of it.
struct Row {
    std::string name;
    Fault fault;
    /// A regular expression, in which "{request}", "{service}", "{empty}" and "{damaged}" stand for what the group
    /// gives of them.
    std::string logged;
    /// Whether a SKU load is queued behind a load that meets the fault, and must be answered too.
    bool queueBehind = false;
};

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"ServerError", Fault::Status(500), "The server answered 500 to {request}"},
        {"UnavailableWithCode", Fault::Status(503, 2), "The server answered 503 to {request}", true},
        {"NotFound", Fault::Status(404), "The server answered 404 to {request}"},
        {"HeadersTooLarge", Fault::Status(431), "The server answered 431 to {request}"},
        {"EmptyBody", Fault::Reply({}), "{empty}"},
        {"HtmlPage", Fault::Reply({.body = kHtmlPage}), "{damaged}"},
        {"HalfBody", Fault::Halve(), "{damaged}"},
        {"LyingLength", Fault::CutShort(), "{service} failed: NetTransferError \\(Transferred a partial file\\)"},
        {"GarbledBytes", Fault::Garble(), "{damaged}"},
        {"ResetConnection", Fault::Reset(),
         "{service} failed: NetTransferError \\(Failure when receiving data from the peer\\)"},
        {"StallPastTimeOut", Fault::Stall(), "{service} failed: Timeout"},
    };
    return rows;
}

/// Whether a warning or an error in `log` matches `pattern`.
bool Logged(const std::string& log, const std::string& pattern) {
    const std::regex expression(pattern);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if ((line.starts_with("[warning] ") || line.starts_with("[error] ")) && std::regex_search(line, expression))
            return true;
    }
    return false;
}

/// What the host does, in the order it does it.
enum class Step { StartUp, LoadSku, Load };
constexpr Step kSteps[] = {Step::StartUp, Step::LoadSku, Step::Load};

/// The requests that one kind of fault is given to, by what they mention, and the step that sends them.
struct Group {
    Step step;
    std::vector<std::string> mentions;
    /// Regular expressions for what the log says of the requests: a request by its address, its service when a
    /// transfer fails, and an empty or a damaged answer to it.
    std::string request, service, empty, damaged;

    /// The row's pattern, told of these requests.
    std::string Logged(const Row& row) const {
        std::string pattern = row.logged;
        for (const auto& [name, value] :
             {std::pair{"{request}", request}, {"{service}", service}, {"{empty}", empty}, {"{damaged}", damaged}}) {
            if (const std::size_t at = pattern.find(name); at != std::string::npos)
                pattern.replace(at, std::string_view(name).size(), value);
        }
        return pattern;
    }
};

int Count(const std::vector<std::string>& lines, std::string_view text) {
    return static_cast<int>(
        std::ranges::count_if(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

/// The first line that starts with `head`; empty when there is none.
std::string AnswerIn(const std::vector<std::string>& lines, std::string_view head) {
    const auto found = std::ranges::find_if(lines, [&](const std::string& line) { return line.starts_with(head); });
    return found == lines.end() ? "" : *found;
}

/// What a process leaves after the steps, and shows after them.
struct Outcome {
    corvanta::Picture picture;
    Files files;
};

/// The steps on a clean server: a fresh process over an empty data folder, and then a new process over what it left.
struct Clean {
    Outcome first;
    Outcome again;
};

class FaultSuite : public test::SampleTest {
protected:
    void SetUp() override {
        SampleTest::SetUp();
        options.netTimeout = kNetTimeout;
    }
    void TearDown() override {
        module.reset();
        server.Lift();
        if (std::getenv("CORVANTA_TEST_LOG"))
            std::cout << "The module's log:\n" << moduleLog.Text();
    }

    /// Every row, each in a new process over an empty data folder, with `group` meeting the fault.
    void CheckRows(const Group& group) {
        const Clean& clean = CleanSteps();
        for (const Row& row : Rows()) {
            SCOPED_TRACE(row.name);
            const std::size_t logged = moduleLog.Text().size();
            const int failures = Failures();
            try {
                Forget();
                if (Recovers(group, row)) {
                    EXPECT_TRUE(Logged(moduleLog.Text().substr(logged), group.Logged(row)))
                        << "No warning or error matches " << group.Logged(row);
                    ExpectSame(Finish(), clean.first);
                    ExpectSame(RunClean(), clean.again);
                }
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
            if (Failures() != failures)
                std::cout << "The module's log for " << row.name << ":\n" << moduleLog.Text().substr(logged);
        }
    }

private:
    static int Failures() { return UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

    /// Computed once in a run of the tests, in the first test's process.
    const Clean& CleanSteps() {
        static const Clean clean = [this] {
            Forget();
            Outcome first = RunClean();
            Outcome again = RunClean();
            Forget();
            return Clean{std::move(first), std::move(again)};
        }();
        return clean;
    }

    /// All steps in a new process, which ends.
    Outcome RunClean() {
        module.reset();
        for (const Step step : kSteps)
            EXPECT_TRUE(Succeeds(step));
        return Finish();
    }
    Outcome Finish() {
        corvanta::Picture picture = Look();
        module.reset();
        return {std::move(picture), test::FilesIn(data.path())};
    }

    void ExpectSame(const Outcome& found, const Outcome& expected) {
        EXPECT_LT(Difference(found.picture, expected.picture), kSame);
        EXPECT_THAT(test::Differences(found.files, expected.files), IsEmpty());
    }

    void Forget() {
        module.reset();
        for (const fs::directory_entry& entry : fs::directory_iterator(data.path()))
            fs::remove_all(entry.path());
    }

    /// Sends the step and returns what its answer starts with.
    std::string Begin(Step step) {
        switch (step) {
        case Step::StartUp: Create(); return "on3DInitialized";
        case Step::LoadSku: {
            const int id = NextId();
            Send("SpuInfo+LoadSku", id, {{"spuId", "hair"}, {"skuId", "hair-bob"}});
            return fmt::format("SpuInfo+LoadSku#{} ", id);
        }
        case Step::Load: {
            const int id = NextId();
            Send(kLoadMain, id);
            return fmt::format("{}#{} ", kLoadMain, id);
        }
        }
        return {};
    }
    static bool Succeeded(Step step, const std::string& answer) {
        switch (step) {
        case Step::StartUp: return answer == "on3DInitialized";
        case Step::LoadSku: return answer.ends_with(R"( {"result":0})");
        case Step::Load: return answer.ends_with(R"( {"resultCode":0})");
        }
        return false;
    }
    /// After start-up, what the host always does next.
    void Continue(Step step) {
        if (step == Step::StartUp) {
            Send("System+DepressRender", 0, {{"renderType", 1}});
            LogIn("avatar-1");
        }
    }

    bool Succeeds(Step step) {
        const std::string head = Begin(step);
        const Lines said = Until(head);
        Continue(step);
        EXPECT_EQ(Count(said, head), 1) << PrintToString(said);
        EXPECT_EQ(Count(said, "Box+"), 0) << PrintToString(said);
        return Succeeded(step, AnswerIn(said, head));
    }

    /// The step meets the fault: it answers once or raises one box, and the module goes on answering. Then, with the
    /// fault lifted, the box's confirmation or the step sent again succeeds. With `queueBehind`, a SKU load sent right
    /// behind the step is answered once too.
    void FailsOnceAndRecovers(Step step, bool queueBehind, bool& recovered) {
        const std::string head = Begin(step);
        const std::string behind = queueBehind ? Begin(Step::LoadSku) : "";
        std::optional<std::chrono::steady_clock::time_point> boxed;
        Lines said = Until(
            [&](const Lines& lines) {
                if (Count(lines, head) > 0)
                    return true;
                if (!boxed && Count(lines, "Box+") > 0)
                    boxed = std::chrono::steady_clock::now();
                // The tip waits for its confirmation, and so does a start-up; a command answers as its box comes.
                return boxed && (Count(lines, "MessageBox+") > 0 || step == Step::StartUp ||
                                 std::chrono::steady_clock::now() > *boxed + kAnswerAfterBox);
            },
            fmt::format("answer to {} or box", head));
        // A user confirms a tip as it comes, downloads under way or not. Anything else is waited out, so that a second
        // answer or box would show.
        if (Count(said, "MessageBox+") == 0 || Count(said, head) > 0) {
            const Lines later = Settle();
            said.insert(said.end(), later.begin(), later.end());
        }
        ASSERT_LE(Count(said, head), 1) << PrintToString(said);
        ASSERT_LE(Count(said, "Box+"), 1) << PrintToString(said);
        const bool answered = Count(said, head) == 1;
        const bool tip = Count(said, "MessageBox+") == 1;
        if (!behind.empty() && !tip) {
            EXPECT_EQ(Count(said, behind), 1) << "The request queued behind was left waiting.";
        }
        if (Succeeded(step, AnswerIn(said, head))) {
            Continue(step);
            recovered = true;
            return;
        }
        // A start-up answers nothing when it fails: its box says so, and offers a new try.
        const bool offersNewTry = std::ranges::any_of(said, [](const std::string& line) {
            return line.starts_with("CriticalErrorBox") && line.find(R"("actionType":1)") != std::string::npos;
        });
        ASSERT_TRUE(answered || tip || (step == Step::StartUp && offersNewTry))
            << "Neither an answer, a tip nor a box that offers a new try: " << PrintToString(said);
        // A bad answer to one request says nothing about the next: the user may go on.
        EXPECT_THAT(said, Not(Contains(AllOf(StartsWith("CriticalErrorBox"), HasSubstr(R"("actionType":0)")))));
        EXPECT_THAT(Call("Avatar+GetProperties", {{"id", "avatar-1"}}), StartsWith("{"));

        server.Lift();
        if (tip && !answered) {
            Confirm();
        } else if (step == Step::StartUp) {
            // A configuration that cannot be used ends the process; the user starts it again.
            Begin(step);
        } else {
            recovered = Succeeds(step);
            EXPECT_TRUE(recovered) << "The second try failed too.";
            return;
        }
        const Lines again = Until(head);
        EXPECT_EQ(Count(again, "Box+"), 0) << PrintToString(again);
        if (!behind.empty() && tip) {
            EXPECT_EQ(Count(said, behind) + Count(again, behind), 1) << "The request queued behind was left waiting.";
        }
        recovered = Succeeded(step, AnswerIn(again, head));
        EXPECT_TRUE(recovered) << PrintToString(again);
        Continue(step);
    }

    /// Runs frames until no request has reached the server for longer than a time-out: what was under way when the
    /// fault was met has ended.
    Lines Settle() {
        Lines said;
        for (std::size_t requests = 0; requests != server.Requests().size();) {
            requests = server.Requests().size();
            const auto until = std::chrono::steady_clock::now() + kQuiet;
            while (std::chrono::steady_clock::now() < until) {
                const Lines more = Frames(1);
                said.insert(said.end(), more.begin(), more.end());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return said;
    }

    /// The steps in a new process, with the group's requests meeting `fault` until the step that sends them is over.
    bool Recovers(const Group& group, const Row& row) {
        for (const Step step : kSteps) {
            if (step != group.step) {
                if (Succeeds(step))
                    continue;
                ADD_FAILURE() << "A step that meets no fault failed.";
                return false;
            }
            for (const std::string& mention : group.mentions)
                server.Fail(row.fault, kEvery, mention);
            const int faulted = server.Faulted();
            bool recovered = false;
            FailsOnceAndRecovers(step, row.queueBehind && step == Step::Load, recovered);
            server.Lift();
            EXPECT_GT(server.Faulted(), faulted) << "No request met the fault.";
            if (!recovered)
                return false;
        }
        return true;
    }

    test::ModuleLog moduleLog;
};

TEST_F(FaultSuite, Configuration) {
    CheckRows({.step = Step::StartUp,
               .mentions = {"config.json"},
               .request = "http://\\S+/config\\.json",
               .service = "GET http://\\S+/config\\.json",
               .empty = "The server configuration came empty or not as text",
               .damaged = "The server configuration's JSON object is missing"});
}

TEST_F(FaultSuite, Avatar) {
    CheckRows({.step = Step::Load,
               .mentions = {"avatar/main"},
               .request = "http://\\S+/avatar/main",
               .service = "POST http://\\S+/avatar/main",
               .empty = "avatar/main answered with an empty body",
               .damaged = "avatar/main answered with a message that cannot be read: The message has"});
}

// Every resource of the sample's loads is asked for by its id from the one resource service.
TEST_F(FaultSuite, EveryResourceOfALoad) {
    CheckRows({.step = Step::Load,
               .mentions = {"loadResource"},
               .request = "http://\\S+/loadResource\\?resourceId=[a-z-]+",
               .service = "GET http://\\S+/loadResource",
               .empty = "The resource [a-z-]+ came without bytes",
               .damaged = "not cached as \\S+/resfile/[a-z-]+_\\S+: "});
}

TEST_F(FaultSuite, OneResource) {
    CheckRows({.step = Step::Load,
               .mentions = {"jeans-mesh"},
               .request = "http://\\S+/loadResource\\?resourceId=jeans-mesh&",
               .service = "GET http://\\S+/loadResource",
               .empty = "The resource jeans-mesh came without bytes",
               .damaged = "not cached as \\S+/resfile/jeans-mesh_\\S+: "});
}

TEST_F(FaultSuite, Sku) {
    CheckRows({.step = Step::LoadSku,
               .mentions = {"mall/sku"},
               .request = "http://\\S+/mall/sku",
               .service = "POST http://\\S+/mall/sku",
               .empty = "mall/sku answered with an empty body",
               .damaged = "mall/sku answered with a message that cannot be read: The message has"});
}

} // namespace
