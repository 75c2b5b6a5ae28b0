#pragma once
// The fuzz targets' oracle: a broken promise is said on standard error and
// ends the run, which libFuzzer then keeps as a finding.

#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool condition, const char* target, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "%s: %s\n", target, what);
        std::abort();
    }
}
