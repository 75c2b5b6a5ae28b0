#pragma once
// Line differences of two texts in the unified form of `diff -u`, for the
// scripts two packages carry.

#include <string>
#include <string_view>
#include <vector>

namespace packager::inspect {

// The lines of a text: split at "\n", a "\r" before it dropped. A final line
// break ends the last line; it does not start an empty one.
std::vector<std::string> SplitLines(std::string_view text);

// The hunks ("@@ -a,n +b,m @@" and their lines, three lines of context) that
// turn `before` into `after`, after a "--- " and a "+++ " line naming them;
// empty when the lines are equal. Long texts that differ throughout get one
// hunk that replaces all their lines instead of the shortest edit, so the
// work stays bounded.
std::string UnifiedDiff(const std::vector<std::string>& before, const std::vector<std::string>& after,
                        std::string_view beforeName, std::string_view afterName);

} // namespace packager::inspect
