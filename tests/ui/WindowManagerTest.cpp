/*
 * Drives the window manager with small windows that write each of their hook calls to a global
 * journal, and compares the journal with the expected order. A test can tie a reaction to a
 * journal line; it runs inside that hook, so windows can be closed, or an exception thrown, in the
 * middle of the manager's work. Taking the journal empties it, so each check sees only the lines
 * since the last one.
 */
#include "ui/WindowManager.h"

#include "core/Types.h"
#include "engine/input/Input.h"
#include "tests/support/EngineTest.h"
#include "ui/ScreenShieldController.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

struct Journal {
    std::vector<std::string> lines;
    /// What to do, once, when a line is written.
    std::map<std::string, Action> reactions;
};

template <char Letter>
class Probe : public WindowScriptBase {
public:
    static constexpr char kName[] = {Letter, 0};

    void OnShow() override { Note("show"); }
    void OnPreClose() override { Note("preClose"); }
    void OnClose() override { Note("close"); }
    void OnUpdate() override { Note("update"); }
    void OnBack() override { Note("back"); }

private:
    // The line is written first, and its reaction leaves the map before it runs: whatever it
    // causes is journalled after the line, and meeting the same line again does not repeat it.
    static void Note(const char* hook) {
        Journal& journal = Global<Journal>();
        if (const auto reaction =
                journal.reactions.extract(journal.lines.emplace_back(fmt::format("{}.{}", Letter, hook))))
            reaction.mapped()();
    }
};

class WindowManagerTest : public test::EngineTest {
protected:
    WindowManagerTest() {
        windows.RegisterWindow<Probe<'A'>>({}, true, true, true);
        windows.RegisterWindow<Probe<'B'>>({}, true, true, true);
        windows.RegisterWindow<Probe<'C'>>({}, false, false, false);
    }

    WindowPtr Open(std::string_view name, bool isMain = true) { return windows.OpenWindow(name, false, {}, isMain); }
    static std::vector<std::string> Take() { return std::exchange(Global<Journal>().lines, {}); }
    static void On(const std::string& line, Action reaction) {
        Global<Journal>().reactions[line] = std::move(reaction);
    }
    void PressBack() {
        engine::Input::PushBackKey();
        Frame();
        windows.Update();
    }

    WindowManager& windows = WindowManager::instance();
};

} // namespace

TEST_F(WindowManagerTest, AMainWindowClosesTheOneInFrontBeforeItShows) {
    Open("A");
    Open("C", false);
    const WindowPtr second = Open("B");
    EXPECT_THAT(Take(), ElementsAre("A.show", "C.show", "A.preClose", "A.close", "B.show"));
    EXPECT_EQ(windows.forgroundMainWindow(), second);
    EXPECT_EQ(Open("Nobody"), nullptr);

    windows.CloseAll();
    // In order of opening: C was not opened as a main window, so it outlived A and now comes
    // before B.
    EXPECT_THAT(Take(), ElementsAre("C.preClose", "C.close", "B.preClose", "B.close"));
    EXPECT_EQ(windows.forgroundMainWindow(), nullptr);
}

TEST_F(WindowManagerTest, AStateEnteredTwiceCanStillBeFound) {
    Open("A");
    const WindowPtr second = Open("A");
    EXPECT_EQ(windows.FindOpenWindow("A"), second);
}

TEST_F(WindowManagerTest, AWindowClosesOnceHoweverOftenItIsAsked) {
    const WindowPtr window = Open("A");
    int callbacks = 0;
    // This request comes while the first is still in preClose, and the last one below after the
    // close. The hooks run once, yet all three callbacks are called.
    On("A.preClose", [&] { window->Close([&] { ++callbacks; }); });
    window->Close([&] { ++callbacks; });
    window->Close([&] { ++callbacks; });
    EXPECT_THAT(Take(), ElementsAre("A.show", "A.preClose", "A.close"));
    EXPECT_EQ(callbacks, 3);
}

TEST_F(WindowManagerTest, AWindowClosedByAHookGetsNoFurtherCall) {
    Open("A");
    Open("C", false);
    Take();
    // Closes C before its turn in the same update, hence no C.update below.
    On("A.update", [&] { windows.CloseAll(); });
    windows.Update();
    EXPECT_THAT(Take(), ElementsAre("A.update", "A.preClose", "A.close", "C.preClose", "C.close"));

    Open("A");
    // Runs while B is being opened, after A has made way but before B's show.
    On("A.close", [&] { windows.CloseAll(); });
    Open("B");
    EXPECT_THAT(Take(), testing::Not(testing::Contains("B.show")));
    EXPECT_EQ(windows.forgroundMainWindow(), nullptr);
}

TEST_F(WindowManagerTest, AFailingCloseDoesNotKeepTheOthersOpen) {
    Open("C", false);
    Open("A");
    // C was opened first, so it throws while A is still waiting to be closed.
    On("C.close", [] { throw std::runtime_error("broken close"); });
    windows.CloseAll();
    EXPECT_THAT(Take(), testing::Contains("A.close"));
    EXPECT_EQ(windows.forgroundMainWindow(), nullptr);
    EXPECT_TRUE(Logged("broken close"));
}

TEST_F(WindowManagerTest, TheBackStackForgetsLoopsAndDeadEnds) {
    Open("A");
    Open("B");
    EXPECT_THAT(windows.backStack(), ElementsAre(windows.GetWindowInfo("A")));
    // Going back to A removes its entry instead of adding one for B.
    Open("A");
    EXPECT_THAT(windows.backStack(), IsEmpty());
    Open("C");
    Open("B");
    // After A, C, B neither A nor C is kept.
    EXPECT_THAT(windows.backStack(), IsEmpty());
}

TEST_F(WindowManagerTest, TheBackKeyReachesOneWindowUntilTheNextIsShown) {
    Open("A");
    Open("C", false);
    Take();
    PressBack();
    PressBack();
    // Two presses, one call: A was opened before C and takes the first, and the second reaches
    // neither.
    EXPECT_THAT(Take(), ElementsAre("A.back"));
    Open("B");
    Take();
    PressBack();
    // Showing B lets the key through again, and with A closed C is the earliest opened.
    EXPECT_THAT(Take(), ElementsAre("C.back"));
}

TEST_F(WindowManagerTest, BehindTheShieldTheBackKeyOffersToQuit) {
    Open("A");
    ScreenShieldController::instance() = Node::Create()->AddComponent<ScreenShieldController>();
    ScreenShieldController::instance()->canvas = Node::Create();
    PressBack();
    // No A.back: the press became a box at the host instead.
    EXPECT_THAT(Take(), ElementsAre("A.show"));
    EXPECT_THAT(host.BoxContents(), ElementsAre("GeneralError"));
}
