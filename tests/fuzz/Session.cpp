#include "tests/fuzz/Session.h"

namespace fuzz {

Session::Session() {
    engine::Log::SetSink([](engine::Log::Level, std::string_view) {});
}

Session& Session::Get() {
    // Never destroyed: a fuzzer ends with exit(), while the last input may still hold engine objects.
    static Session* const session = new Session();
    return *session;
}

} // namespace fuzz
