#include "host/PageEventHub.h"
#include "tests/support/EngineTest.h"
#include "ui/InstallHostBoxes.h"

namespace {

// Linked whole into every test that links the module, so that this runs before any fixture.
[[maybe_unused]] const bool kInstalled = [] {
    test::moduleHooks() = {.start = InstallHostBoxes, .pollHost = [] { PageEventHub::ReadAndDispatchPageEvents(); }};
    return true;
}();

} // namespace
