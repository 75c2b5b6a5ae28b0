// A build without the desktop program: only batch builds are possible.

#include "app/BatchBuild.h"
#include "app/Desktop.h"

#include <cstdio>

namespace app {

int StartDesktop(char**)
{
    std::fprintf(stderr, "crateloom: built without the desktop window; use: crateloom -b PROJECT.vtp\n");
    return BATCH_USAGE;
}

} // namespace app
