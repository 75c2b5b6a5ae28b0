#include "Log.h"

// The real log file comes with the settings store; until then lines are dropped.
namespace settings {

void LogError(const char*, ...) {}

} // namespace settings
