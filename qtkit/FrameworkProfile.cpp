/*
 * Stores interface state between runs under fixed keys or keys the caller names. Each call opens a
 * short-lived QSettings on the same store; within one process these share their data, so a read
 * sees an earlier write at once. The plain setters leave saving to QSettings and report nothing,
 * while SetTheme syncs and returns the reason for a failure. Stored values may be missing or
 * edited by hand, so getters fall back to a default or an empty value.
 */
#include "qtkit/FrameworkProfile.h"

#include "settings/Log.h"

#include <QFile>
#include <QList>
#include <QSettings>

namespace qtkit {

namespace {

const QString kOrganization = QStringLiteral("Tarvik");
const QString kApplication = QStringLiteral("Crateloom");
const QString kTheme = QStringLiteral("Settings/View Theme");
const QString kCommandBars = QStringLiteral("CommandBars");
const QString kEditorLayout = QStringLiteral("EditorLayout2.0");
const QString kRecentGroup = QStringLiteral("Recent File List");
const QString kLastBuildPackage = QStringLiteral("Last Build Package");
const QString kEditorTabs = QStringLiteral("Editor Tabs");
const QString kOpenEditors = QStringLiteral("Open Editors");
constexpr int kMaxRecent = 10;
// The projects whose open editors are remembered, most recent first.
constexpr qsizetype kMaxRememberedProjects = 10;

struct RememberedEditors {
    QString project;
    QStringList sources;
};

// Entries come back in stored order, most recent first; one without a project name is dropped.
// endArray must run before the caller uses other keys, which would otherwise land inside the
// array.
QList<RememberedEditors> ReadRememberedEditors(QSettings& profile)
{
    QList<RememberedEditors> remembered;
    const int count = profile.beginReadArray(kOpenEditors);
    for (int i = 0; i < count; ++i) {
        profile.setArrayIndex(i);
        RememberedEditors item{profile.value(QStringLiteral("Project")).toString(),
                               profile.value(QStringLiteral("Sources")).toStringList()};
        if (!item.project.isEmpty())
            remembered.append(item);
    }
    profile.endArray();
    return remembered;
}

// QSettings cannot be copied; returning the temporary directly builds it in the caller's place, so
// this must stay a single return expression.
QSettings Profile()
{
    return QSettings(kOrganization, kApplication);
}

QByteArray ReadBytes(const QString& key)
{
    const QVariant value = Profile().value(key);
    // A value of another type (a hand-edited file) reads as nothing stored.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

} // namespace

int CFrameworkProfile::Theme(int defaultValue)
{
    bool ok = false;
    // A stored value that is no number, such as "dark", clears ok and gives the default.
    const int theme = Profile().value(kTheme, defaultValue).toInt(&ok);
    return ok ? theme : defaultValue;
}

std::optional<ProfileWriteFailure> CFrameworkProfile::SetTheme(int theme)
{
    QSettings profile = Profile();
    profile.setValue(kTheme, theme);
    // Writes now, because status() can report a failed save only after the attempt; left to the
    // destructor, the error would be lost.
    profile.sync();
    if (profile.status() == QSettings::NoError)
        return std::nullopt;
    // QSettings says only that it failed; opening the file says why.
    const QString file = profile.fileName();
    QFile probe(file);
    const QString reason =
        probe.open(QIODevice::Append) ? QStringLiteral("the file could not be replaced") : probe.errorString();
    settings::LogError("The theme could not be saved in \"%s\": %s", file.toUtf8().constData(),
                       reason.toUtf8().constData());
    return ProfileWriteFailure{file, reason};
}

QByteArray CFrameworkProfile::CommandBars()
{
    return ReadBytes(kCommandBars);
}

void CFrameworkProfile::SetCommandBars(const QByteArray& state)
{
    Profile().setValue(kCommandBars, state);
}

QByteArray CFrameworkProfile::EditorLayout()
{
    return ReadBytes(kEditorLayout);
}

void CFrameworkProfile::SetEditorLayout(const QByteArray& state)
{
    Profile().setValue(kEditorLayout, state);
}

bool CFrameworkProfile::EditorTabs()
{
    const QVariant value = Profile().value(kEditorTabs, true);
    return value.canConvert<bool>() ? value.toBool() : true;
}

void CFrameworkProfile::SetEditorTabs(bool tabs)
{
    Profile().setValue(kEditorTabs, tabs);
}

QStringList CFrameworkProfile::OpenEditors(const QString& project)
{
    QSettings profile = Profile();
    for (const RememberedEditors& item : ReadRememberedEditors(profile))
        if (item.project == project)
            return item.sources;
    return {};
}

// Moves the project to the front of the list. With ten others stored, a new one makes eleven and
// the last, least recently saved, is dropped; an empty source list just forgets the project.
void CFrameworkProfile::SetOpenEditors(const QString& project, const QStringList& sources)
{
    QSettings profile = Profile();
    QList<RememberedEditors> remembered = ReadRememberedEditors(profile);
    remembered.removeIf([&project](const RememberedEditors& item) { return item.project == project; });
    if (!sources.isEmpty())
        remembered.prepend({project, sources});
    if (remembered.size() > kMaxRememberedProjects)
        remembered.resize(kMaxRememberedProjects);
    // Without this, shrinking from five entries to three would leave the keys of entries four and
    // five behind in the store.
    profile.remove(kOpenEditors);
    profile.beginWriteArray(kOpenEditors, static_cast<int>(remembered.size()));
    for (qsizetype i = 0; i < remembered.size(); ++i) {
        profile.setArrayIndex(static_cast<int>(i));
        profile.setValue(QStringLiteral("Project"), remembered[i].project);
        profile.setValue(QStringLiteral("Sources"), remembered[i].sources);
    }
    profile.endArray();
}

QStringList CFrameworkProfile::RecentProjects()
{
    QSettings profile = Profile();
    profile.beginGroup(kRecentGroup);
    QStringList paths;
    for (int i = 1; i <= kMaxRecent; ++i) {
        const QString path = profile.value(QStringLiteral("File%1").arg(i)).toString();
        if (path.isEmpty())
            break;
        paths.append(path);
    }
    return paths;
}

// Replaces the whole list: of twelve paths, the first ten are kept as File1 to File10. Paths must
// not be empty, since RecentProjects stops at the first empty one and would not return those after
// it.
void CFrameworkProfile::SetRecentProjects(const QStringList& paths)
{
    QSettings profile = Profile();
    profile.remove(kRecentGroup);
    profile.beginGroup(kRecentGroup);
    for (int i = 0; i < paths.size() && i < kMaxRecent; ++i)
        profile.setValue(QStringLiteral("File%1").arg(i + 1), paths[i]);
}

QString CFrameworkProfile::LastBuildPackage()
{
    return Profile().value(kLastBuildPackage).toString();
}

void CFrameworkProfile::SetLastBuildPackage(const QString& path)
{
    Profile().setValue(kLastBuildPackage, path);
}

QByteArray CFrameworkProfile::WindowGeometry(const QString& key)
{
    return ReadBytes(key);
}

// The key is used as given, beside the fixed keys above, so it must differ from them.
void CFrameworkProfile::SetWindowGeometry(const QString& key, const QByteArray& geometry)
{
    Profile().setValue(key, geometry);
}

// With nothing stored the size is invalid (-1 by -1), so callers can test isValid().
QSize CFrameworkProfile::DialogSize(const QString& key)
{
    return Profile().value(key).toSize();
}

void CFrameworkProfile::SetDialogSize(const QString& key, const QSize& size)
{
    Profile().setValue(key, size);
}

} // namespace qtkit
