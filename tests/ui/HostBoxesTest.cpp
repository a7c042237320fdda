/*
 * Sets an error on a retry box, checks what the host is sent, then confirms it and expects the
 * retry callback to have run.
 */
#include "core/AsyncResultBox.h"
#include "tests/support/EngineTest.h"

namespace {

using AAsyncRequest::AsyncResultBox;
using testing::ElementsAre;
using HostBoxesTest = test::EngineTest;

TEST_F(HostBoxesTest, TheFoundationsBoxesReachTheHostAndItsAnswer) {
    int retries = 0;
    // Adds 1 only if the box handed back still has its error, so the final 1 needs both.
    const auto box = std::make_shared<AsyncResultBox>(
        AsyncResultBox::ErrorActionType::Retry, [&](const ResultBoxPtr& failed) { retries += failed->hasError(); });
    box->SetError({}, "first");
    EXPECT_FALSE(box->CheckAndProcessError());
    ASSERT_THAT(host.BoxContents(), ElementsAre("first"));
    EXPECT_EQ(host.sent[0]["type"], "CriticalErrorBox");
    EXPECT_EQ(host.sent[0]["body"]["actionType"], 2);
    host.Confirm(host.sent[0]);
    Frame();
    EXPECT_EQ(retries, 1);
}

} // namespace
