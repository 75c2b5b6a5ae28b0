#pragma once
// What the New Package Wizard hands to the document when the user presses
// Finish: a plain value type, so the new-project flow can be tested without a
// window.

#include "app/editing/ProjectLimits.h"
#include "model/Project.h"
#include "platform/Text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct NewProjectScript {
    std::uint8_t kind = 0;
    std::u16string path;
};

struct NewProjectValues {
    // Files page.
    std::vector<model::FILELIST> files;
    std::uint32_t totalFileSize = 0;

    // Information page.
    std::u16string location; // folder the project is created in
    std::u16string name;
    std::u16string packageFile;
    std::u16string comment;
    std::u16string vendor;
    std::u16string version;
    std::u16string osVersionRange; // minimum "-" maximum
    std::u16string platform;       // short name
    int platformCode = 0;
    std::u16string processor; // short name
    int processorCode = 0;

    // Size page.
    bool prompt = false;
    std::u16string promptTimeout = platform::ToU16(kMinPromptTimeout); // decimal text as typed
    std::u16string promptMessage;
    double extraSizeKilobytes = 0;
    bool checkDeviceMemory = true;

    // Scripts page: the optional scripts the user chose.
    std::vector<NewProjectScript> scripts;
};

} // namespace app
