#pragma once
// pcgtool's name for what it shares with the package window.

#include "packager/inspect/LineDiff.h"

namespace pcgtool {
using namespace packager::inspect;
} // namespace pcgtool
