#include "views/window/Resources.h"

#include <QtGlobal>

// Outside any namespace, as the resource compiler's initialiser is.
static void InitCrateloomResources()
{
    Q_INIT_RESOURCE(crateloom);
}

namespace views {

void InitResources()
{
    static const bool initialised = (InitCrateloomResources(), true);
    (void)initialised;
}

} // namespace views
