// Stand-ins for dialogs that are not written yet, so the workspace links.
// Each is removed from here when its real dialog arrives.

#include "dialogs/OptionsSheet.h"

namespace dialogs {

bool RunOptionsSheet(QWidget*)
{
    return false;
}

} // namespace dialogs
