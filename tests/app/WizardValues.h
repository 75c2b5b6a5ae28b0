#pragma once
// The values of a wizard that was filled in only as far as it insists on: a
// valid target, an OS range and a package file. Tests set what they look at.

#include "app/NewProjectValues.h"

#include <string>
#include <string_view>

namespace testsupport {

inline app::NewProjectValues MinimalWizardValues(std::u16string_view location, std::u16string_view name)
{
    app::NewProjectValues values;
    values.location = location;
    values.name = name;
    values.packageFile = std::u16string(name) + u".pcg";
    values.osVersionRange = u"5.0-6.0";
    values.platform = u"PPC";
    values.platformCode = 4;
    values.processor = u"ALL";
    values.processorCode = 1;
    return values;
}

} // namespace testsupport
