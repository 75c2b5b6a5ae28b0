#pragma once
// What a build takes from the settings: the scramble key, the threads, the
// chunk encoder, the size of the chunk cache and whether the build record
// trusts file status alone. Read once, on the thread
// that starts the build, since the packager reads no settings.

#include <string>

namespace app {

struct BuildRequest;

// What is wrong with the "Compressor" setting, "" when it names an encoder.
std::string CompressorSettingProblem();

// Fills those fields of `request` from the settings store.
void ReadBuildSettings(BuildRequest& request);

} // namespace app
