#pragma once
// How many processors this process may run on.

namespace platform {

// The processors the process is allowed to use (its affinity mask, so a
// build pinned to 2 of 64 cores counts 2); at least 1.
unsigned UsableProcessorCount();

} // namespace platform
