#pragma once
// The eight pictures of the project tree, in their fixed order; the main
// window uses the output picture for its "Output" pane.

#include <QIcon>

namespace views {

enum class ProjectImage {
    Project = 0,
    Output = 1,
    FolderClosed = 2,
    FolderOpen = 3,
    Script = 4,
    ScriptSelected = 5,
    Document = 6,
    DocumentSelected = 7,
};

QIcon ProjectImageIcon(ProjectImage image);
// The program's own picture, the crate: its windows and the project's root
// show it. Sharp from 16 to 256 pixels, so also at twice the scale.
QIcon ProgramIcon();
// An item's icon: `normal`, and `selected` while the item is selected.
QIcon ProjectItemIcon(ProjectImage normal, ProjectImage selected);

} // namespace views
