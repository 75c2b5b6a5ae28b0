#include "qtkit/FrameworkProfile.h"

#include "settings/Log.h"

#include <QFile>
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
constexpr int kMaxRecent = 10;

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
    const int theme = Profile().value(kTheme, defaultValue).toInt(&ok);
    return ok ? theme : defaultValue;
}

std::optional<ProfileWriteFailure> CFrameworkProfile::SetTheme(int theme)
{
    QSettings profile = Profile();
    profile.setValue(kTheme, theme);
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

void CFrameworkProfile::SetWindowGeometry(const QString& key, const QByteArray& geometry)
{
    Profile().setValue(key, geometry);
}

QSize CFrameworkProfile::DialogSize(const QString& key)
{
    return Profile().value(key).toSize();
}

void CFrameworkProfile::SetDialogSize(const QString& key, const QSize& size)
{
    Profile().setValue(key, size);
}

} // namespace qtkit
