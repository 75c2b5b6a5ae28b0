#pragma once
// Two facts of the package format and its build that the settings store
// needs for the default and the range of its values. They sit on the lowest
// floor so that the store, which is below the packager, can read them; the
// packager gives them its own names (pcg::DEFAULT_SCRAMBLE_KEY,
// MAX_BUILD_THREADS) and the floors above use those or the settings' range.

#include <cstdint>

namespace platform {

// The byte that scrambles package chunks when no other is chosen (0xA5).
inline constexpr std::uint8_t kPackageDefaultScrambleKey = 165;

// The most threads one build encodes and checks sources with.
inline constexpr unsigned kPackageMaxBuildThreads = 256;

} // namespace platform
