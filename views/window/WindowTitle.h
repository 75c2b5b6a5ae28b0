#pragma once
// The main window's title: the open project's name, a star while it has
// unsaved changes, then the program's fixed title, so that two windows of
// the program can be told apart.

#include "app/CrateloomDoc.h"

#include <QString>

namespace views {

// "Demo* - Veltrac - Crateloom" for a modified project "Demo"; the fixed
// title alone without a project.
QString MainWindowTitle(const app::CCrateloomDoc& document);

} // namespace views
