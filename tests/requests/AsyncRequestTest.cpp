#include "core/FaceRequests.h"
#include "core/Types.h"
#include "tessil/api/core.h"
#include "tessil/io/FaceRequests.h"
#include "tessil/io/Request.h"
#include "tests/support/EngineTest.h"

#include <future>
#include <thread>

namespace {

using namespace AAsyncRequest;
using tessil::Ptr, tessil::Request;
using testing::ElementsAre;

struct Block final : tessil::Object {
    int landmarks = 0;
};

struct NativeGenerator final : tessil::FaceRequestTarget {
    // The work succeeds only for this folder, so a request given "assets/" must add the rest of
    // the path itself.
    Ptr<Request> StartInitializeDetection(std::string folder) override {
        return Request::Start([folder] { return folder == "assets/corvanta/fd/"; });
    }
    Ptr<Request> StartFrontAnalysis(Ptr<tessil::Object>, Ptr<tessil::Object> response) override {
        // The work holds its own references to the target and the response, so both live until it
        // ends even if the generator lets them go.
        return Request::Start([self = Ptr(this), response] {
            // Set before the sleep, so that a test can tell that the work is under way. It is
            // atomic because another thread reads it.
            self->started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            tessil::Cast<Block>(response.get()).landmarks = 68;
            return true;
        });
    }
    Ptr<Request> StartSideAnalysis(Ptr<tessil::Object>, Ptr<tessil::Object>) override {
        // The return type is spelled out because a body that only throws would be deduced as void.
        return Request::Start([]() -> bool { throw std::runtime_error("no face"); });
    }
    Ptr<Request> StartFinalTexture() override {
        // The second function is the finishing step. The thread is noted when the request starts,
        // and the step succeeds only if it runs on that same thread.
        return Request::Start([] { return true; },
                              [main = std::this_thread::get_id()] { return std::this_thread::get_id() == main; });
    }

    std::atomic<bool> started = false;
};

struct Generator final : FaceRequestSource {
    // Null once native is reset, which makes a request refuse to start.
    TessilHandle nativeHandle() const override { return native.get(); }
    TessilHandle frontFaceExReqNative() override { return nullptr; }
    TessilHandle frontFaceRespNative() override { return response.get(); }
    TessilHandle sideFaceExReqNative() override { return nullptr; }
    TessilHandle sideFaceRespNative() override { return nullptr; }
    void ReadFrontFaceResp(TessilHandle block) override { landmarks = tessil::Cast<Block>(block).landmarks; }

    Ptr<NativeGenerator> native = tessil::New<NativeGenerator>();
    Ptr<Block> response = tessil::New<Block>();
    int landmarks = 0;
};

class AsyncRequestTest : public test::EngineTest {
protected:
    AsyncRequestBase::Callback Record() {
        return [this](AsyncRequestBase& request) { failed.push_back(request.hasError()); };
    }

    // Start must not call back at once, hence the check right after it. A request that never
    // reports within the allowed frames counts as failed, and the short circuit keeps front() off
    // an empty vector.
    template <class T, class... Arguments>
    bool Fails(Arguments&&... arguments) {
        failed.clear();
        AsyncRequestBase::Start<T>(Record(), std::forward<Arguments>(arguments)...);
        EXPECT_TRUE(failed.empty());
        return !FramesUntil([&] { return !failed.empty(); }) || failed.front();
    }

    std::shared_ptr<Generator> generator = std::make_shared<Generator>();
    std::vector<bool> failed;
};

TEST_F(AsyncRequestTest, ReportsHowTheWorkEnded) {
    EXPECT_FALSE(Fails<InitializeDetectionRequest>(*generator, "assets/"));
    EXPECT_TRUE(Fails<InitializeDetectionRequest>(*generator, "elsewhere/"));
    EXPECT_TRUE(Fails<SideFaceAnalyseExRequest>(generator));
    EXPECT_FALSE(Fails<GenFinalFaceTexRequest>(generator));
}

TEST_F(AsyncRequestTest, ResultIsReadBeforeTheCallbackEvenIfTheGeneratorWasDestroyed) {
    int seen = -1;
    AsyncRequestBase::Start<FrontFaceAnalyseExRequest>([&](auto&) { seen = generator->landmarks; }, generator);
    // Only the running work still holds these two objects now.
    generator->native = nullptr;
    generator->response = nullptr;
    ASSERT_TRUE(FramesUntil([&] { return seen >= 0; }));
    EXPECT_EQ(seen, 68);
    // With the callback done, the finished request and its references are gone too.
    EXPECT_EQ(Object_GetLiveCount(), 0);
}

TEST_F(AsyncRequestTest, RefusedRequestThrows) {
    generator->native = nullptr;
    EXPECT_THROW(AsyncRequestBase::Start<GenFinalFaceTexRequest>(Record(), generator), engine::OutOfMemoryError);
    // Shutdown would complete any request still pending, so an empty list shows that the refused
    // one was never queued.
    AsyncRequestBase::Shutdown();
    EXPECT_TRUE(failed.empty());
}

TEST_F(AsyncRequestTest, ThrowingCallbackRaisesTheBox) {
    AsyncRequestBase::Start<GenFinalFaceTexRequest>([](auto&) { throw std::runtime_error("boom"); }, generator);
    ASSERT_TRUE(FramesUntil([&] { return !host.sent.empty(); }));
    EXPECT_THAT(host.BoxContents(), ElementsAre("NetGeneralError"));
    EXPECT_TRUE(Logged("AsyncRequest.OnRequestFinished desc:boom"));
}

TEST_F(AsyncRequestTest, ShutdownJoinsTheWorkAndCompletesEachRequestOnce) {
    AsyncRequestBase::Start<FrontFaceAnalyseExRequest>(Record(), generator);
    AsyncRequestBase::Start<GenFinalFaceTexRequest>(Record(), generator);
    // Waits until the first job is really running, so that Shutdown has work to join.
    while (!generator->native->started)
        std::this_thread::yield();
    AsyncRequestBase::Shutdown();
    EXPECT_EQ(generator->landmarks, 68);
    Frames(3);
    // Both callbacks report an error although the first result was read, and three more frames
    // bring no second call.
    EXPECT_THAT(failed, ElementsAre(true, true));

    Restart();
    EXPECT_FALSE(Fails<GenFinalFaceTexRequest>(generator));
}

TEST_F(AsyncRequestTest, CompletionsComeInTheOrderTheWorkBeganWhicheverEndsFirst) {
    std::promise<void> gate;
    std::atomic<bool> secondEnded = false;
    std::vector<int> finished;
    const auto finish = [&finished](int which) {
        return [&finished, which] {
            finished.push_back(which);
            return true;
        };
    };
    const Ptr<Request> first = Request::Start(
        [open = gate.get_future().share()] {
            open.wait();
            return true;
        },
        finish(1));
    const Ptr<Request> second = Request::Start([&secondEnded] { return secondEnded = true; }, finish(2));
    while (!secondEnded)
        std::this_thread::yield();
    // The gate opens only after the second job has ended. It must open before WaitIdle, which
    // would otherwise wait for the first job forever.
    gate.set_value();
    TessilEnvironment_WaitIdle();
    Frame();
    EXPECT_THAT(finished, ElementsAre(1, 2));
}

} // namespace
