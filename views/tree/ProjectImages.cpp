/*
 * Maps the tree's pictures to standard icons of the application's current style, and loads the
 * program's own picture from resources. The style is asked at each call, so a QApplication must
 * exist by then.
 */
#include "views/tree/ProjectImages.h"

#include <QApplication>
#include <QStyle>

namespace views {

namespace {

constexpr int kImageSize = 16;

QStyle::StandardPixmap StandardPixmapOf(ProjectImage image)
{
    switch (image) {
    case ProjectImage::Project: return QStyle::SP_DriveHDIcon;
    case ProjectImage::Output: return QStyle::SP_FileDialogDetailedView;
    case ProjectImage::FolderClosed: return QStyle::SP_DirClosedIcon;
    case ProjectImage::FolderOpen: return QStyle::SP_DirOpenIcon;
    case ProjectImage::Script:
    case ProjectImage::ScriptSelected: return QStyle::SP_FileDialogContentsView;
    case ProjectImage::Document:
    case ProjectImage::DocumentSelected: return QStyle::SP_FileIcon;
    }
    return QStyle::SP_FileIcon;
}

} // namespace

QIcon ProjectImageIcon(ProjectImage image)
{
    return QApplication::style()->standardIcon(StandardPixmapOf(image));
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/crateloom-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Both pictures are copied as pixmaps, so an icon already made keeps its look when the style
// changes later. Giving the selected one explicitly also keeps Qt from deriving a tinted version
// of the normal one.
QIcon ProjectItemIcon(ProjectImage normal, ProjectImage selected)
{
    QIcon icon;
    icon.addPixmap(ProjectImageIcon(normal).pixmap(kImageSize), QIcon::Normal);
    icon.addPixmap(ProjectImageIcon(selected).pixmap(kImageSize), QIcon::Selected);
    return icon;
}

} // namespace views
