#include "tests/e2e/SampleTest.h"

namespace {

using namespace testing;
using server::Fault;

/// The first resources that a load of the main avatar asks for, which the server holds until the test lets them fail.
constexpr const char* kHeld[] = {"brow-pencil-base", "blush-peach-base"};

int Count(const std::vector<std::string>& lines, std::string_view text) {
    return static_cast<int>(
        std::ranges::count_if(lines, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

class TipConfirmation : public test::SampleTest {
protected:
    /// Like a new process over an empty data folder, so that the load fetches every resource.
    void StartAfresh() {
        module.reset();
        for (std::size_t i = 0; i < std::size(kHeld); ++i)
            m_heldBefore[i] = server.Requests(kHeld[i]).size();
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(data.path()))
            std::filesystem::remove_all(entry.path());
        StartAndLogIn();
    }

    /// How often the server has been asked for each held resource, since the last StartAfresh.
    std::vector<std::size_t> HeldRequests() const {
        std::vector<std::size_t> counts;
        for (const char* held : kHeld)
            counts.push_back(server.Requests(held).size() - m_heldBefore.at(counts.size()));
        return counts;
    }

private:
    std::vector<std::size_t> m_heldBefore = std::vector<std::size_t>(std::size(kHeld));
};

/// The tip comes while some downloads of the load are still under way, and the user confirms it at once. Those fail
/// only after the confirmation: they go again without a tip of their own when the network is back, and wait for the
/// next tip when it is not. Either way the load answers once, and well once the fault is lifted.
TEST_F(TipConfirmation, DownloadsThatFailAfterTheConfirmationGoAgainAndTheLoadAnswersOnce) {
    struct Case {
        const char* name;
        bool networkBackAtConfirmation;
        int tips;
    };
    for (const auto& [name, networkBackAtConfirmation, tips] :
         {Case{"NetworkBackAtConfirmation", true, 1}, Case{"NetworkStillDownAtConfirmation", false, 2}}) {
        SCOPED_TRACE(name);
        StartAfresh();
        for (const char* held : kHeld)
            server.Fail(Fault::Drop().AfterStall(), 1, held);
        server.Fail(Fault::Drop(), networkBackAtConfirmation ? 1 : 1000, "loadResource");

        const int id = NextId();
        const std::string head = fmt::format("{}#{} ", kLoadMain, id);
        Send(kLoadMain, id);
        Lines said = Until(
            [&](const Lines& lines) { return Count(lines, "MessageBox+") == 1 && Matches(Each(1))(HeldRequests()); },
            "the tip, with the held downloads under way");
        Confirm();
        if (!networkBackAtConfirmation) {
            const Lines restarted = Until("MessageBox+");
            said.insert(said.end(), restarted.begin(), restarted.end());
        }
        // The confirmation has been read, and only now do the held downloads fail.
        const Lines confirmed = Frames(1);
        said.insert(said.end(), confirmed.begin(), confirmed.end());
        server.ReleaseStalled();
        if (!networkBackAtConfirmation) {
            server.Lift();
            Confirm();
        }

        const Lines answered = Until(
            [&](const Lines& lines) { return Count(lines, head) > 0 || Count(lines, "Box+") > 0; }, "answer or box");
        said.insert(said.end(), answered.begin(), answered.end());
        EXPECT_EQ(Count(said, "Box+"), tips) << PrintToString(said);
        EXPECT_EQ(Count(said, "MessageBox+"), tips) << PrintToString(said);
        EXPECT_EQ(Count(said, head), 1) << PrintToString(said);
        EXPECT_THAT(said.back(), EndsWith(R"({"resultCode":0})"));
        // Nothing more comes: Call expects its own reply alone.
        EXPECT_THAT(Call("Avatar+GetProperties", {{"id", "avatar-1"}}), StartsWith("{\""));
        EXPECT_THAT(HeldRequests(), Each(2));
        server.Lift();
    }
}

} // namespace
