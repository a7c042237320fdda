#pragma once

namespace test {

/// How many times the tests of a scene shut the module down and start it again: ten, and under the thread sanitizer,
/// where each round loads an avatar for up to a minute, three, which still takes each of the moments that the tests
/// vary from round to round.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kShutdownRounds = 3;
#else
inline constexpr int kShutdownRounds = 10;
#endif

} // namespace test
