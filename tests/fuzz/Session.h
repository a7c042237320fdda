#pragma once

#include "tests/support/GraphicsTest.h"

namespace fuzz {

/// What the module's readers need around them: an engine with a screen, and tessil, over temporary folders. It is
/// made once for the process, and the log is dropped, which would otherwise grow with every input.
class Session final : public test::GraphicsTest {
public:
    static Session& Get();

    using EngineTest::Frame;

private:
    Session();
    void TestBody() override {}
};

} // namespace fuzz
