#include "views/tree/EntryIcons.h"

#include "views/tree/ProjectImages.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace views {

namespace {

// Our own pictures, for kinds the icon theme does not know: a sheet of paper
// with a mark of the kind's colour.
enum class FileKind { Document, Text, Image, Program, Archive, Android, Script };

// The first match wins, so the order matters. The Android type's name ends in "archive" and would
// otherwise count as Archive; shell scripts and SVG images also descend from text/plain, so Script
// and Image come before Text.
FileKind KindOf(const QMimeType& type)
{
    const QString name = type.name();
    if (name == QLatin1String("application/vnd.android.package-archive"))
        return FileKind::Android;
    if (name.contains(QLatin1String("bat")) || name.contains(QLatin1String("shellscript")) ||
        name == QLatin1String("application/x-desktop"))
        return FileKind::Script;
    if (name.startsWith(QLatin1String("image/")))
        return FileKind::Image;
    if (name.contains(QLatin1String("executable")) || name.contains(QLatin1String("msdownload")) ||
        name.contains(QLatin1String("sharedlib")) || name.contains(QLatin1String("msi")))
        return FileKind::Program;
    if (name.contains(QLatin1String("cab")) || name.contains(QLatin1String("zip")) ||
        name.contains(QLatin1String("archive")) || name.contains(QLatin1String("compressed")))
        return FileKind::Archive;
    if (type.inherits(QStringLiteral("text/plain")))
        return FileKind::Text;
    return FileKind::Document;
}

QColor MarkColour(FileKind kind)
{
    switch (kind) {
    case FileKind::Document: return QColor(150, 150, 150);
    case FileKind::Text: return QColor(70, 110, 170);
    case FileKind::Image: return QColor(60, 150, 80);
    case FileKind::Program: return QColor(190, 70, 50);
    case FileKind::Archive: return QColor(180, 130, 50);
    case FileKind::Android: return QColor(120, 180, 40);
    case FileKind::Script: return QColor(60, 60, 60);
    }
    return Qt::gray;
}

// Drawn at each size it is shown in, so it stays sharp on any scale.
QPixmap DrawKind(FileKind kind, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 16 by 16 grid, whatever the size: at 32 pixels one unit is two
    // pixels. The half-unit corners let the one-unit outline fill whole pixels at size 16.
    painter.scale(size / 16.0, size / 16.0);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10, 1.5);
    sheet.lineTo(12.5, 4);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(sheet);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MarkColour(kind));
    if (kind == FileKind::Text || kind == FileKind::Document) {
        // Four lines of writing at heights 5, 7, 9 and 11, the last one shorter, like the end of a
        // paragraph.
        for (int line = 0; line < 4; ++line)
            painter.drawRect(QRectF(5, 5 + line * 2, line == 3 ? 4 : 6, 1));
    } else {
        painter.drawRoundedRect(QRectF(5, 7, 6, 6), 1, 1);
    }
    return pixmap;
}

// The sizes every entry's icon is drawn in: all of them square, so that a
// view or menu gives each entry's picture the same room and the names line up.
constexpr int kIconSizes[] = {16, 24, 32, 48};

QIcon KindIcon(FileKind kind)
{
    QIcon icon;
    for (int size : kIconSizes)
        icon.addPixmap(DrawKind(kind, size));
    return icon;
}

// `picture` in the middle of a clear square of `size`, scaled down to fit if
// it is larger.
QPixmap InSquare(const QPixmap& picture, int size)
{
    QPixmap square(size, size);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize shown = picture.deviceIndependentSize().toSize().boundedTo(QSize(size, size));
    const QSize fitted = picture.deviceIndependentSize().toSize().scaled(shown, Qt::KeepAspectRatio);
    painter.drawPixmap(QRect(QPoint((size - fitted.width()) / 2, (size - fitted.height()) / 2), fitted), picture);
    return square;
}

// The theme's icon for `type`, redrawn in squares of our sizes: a theme's
// picture may be narrower than its size, or the theme may name an icon it
// cannot draw. Null when it draws nothing at any size.
QIcon ThemeIcon(const QMimeType& type)
{
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (name.isEmpty() || !QIcon::hasThemeIcon(name))
            continue;
        const QIcon themed = QIcon::fromTheme(name);
        QIcon squared;
        for (int size : kIconSizes)
            if (const QPixmap picture = themed.pixmap(QSize(size, size)); !picture.isNull())
                squared.addPixmap(InSquare(picture, size));
        if (!squared.isNull())
            return squared;
    }
    return {};
}

// Takes what follows the last dot: "a.tar.GZ" gives "gz". Names without a dot, or ending in one,
// give an empty suffix.
QString SuffixOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

} // namespace

QIcon CEntryIcons::IconOf(const model::FILELIST& entry)
{
    if (entry.Flags & model::FL_SCRIPT) {
        if (m_script.isNull())
            m_script = ProjectItemIcon(ProjectImage::Script, ProjectImage::ScriptSelected);
        return m_script;
    }
    return FileIcon(QString::fromStdU16String(entry.FileName.str()));
}

QIcon CEntryIcons::FileIcon(const QString& fileName)
{
    const QString suffix = SuffixOf(fileName);
    if (const auto found = m_bySuffix.constFind(suffix); found != m_bySuffix.cend())
        return *found;
    const QIcon icon = IconOfSuffix(suffix);
    m_bySuffix.insert(suffix, icon);
    return icon;
}

QIcon CEntryIcons::IconOfSuffix(const QString& suffix)
{
    // The made-up name "x." plus the suffix is matched by extension alone, so no file has to exist
    // or be read.
    const QMimeDatabase database;
    const QMimeType type = suffix.isEmpty()
                               ? database.mimeTypeForName(QStringLiteral("application/octet-stream"))
                               : database.mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
    // Suffixes of the same type, such as "jpg" and "jpeg", meet here and share one icon.
    if (const auto found = m_byMimeType.constFind(type.name()); found != m_byMimeType.cend())
        return *found;
    QIcon icon = ThemeIcon(type);
    if (icon.isNull())
        icon = KindIcon(KindOf(type));
    m_byMimeType.insert(type.name(), icon);
    return icon;
}

} // namespace views
