/*
 * Opens the file and folder choosers of a project where the user last picked something, or in the
 * project's folder as long as there is no such place. StartFolder gives the place, a prompt from
 * Prompts.h runs, and RememberPick stores the result for the next time. The places sit in one
 * static map in memory, so they end with the program.
 */
#include "qtkit/ProjectChoosers.h"

#include "qtkit/Prompts.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <utility>

namespace qtkit {

namespace {

// A place belongs to one chooser of one project: another project's choosers
// start in their own folder again.
using PlaceKey = std::pair<ProjectChooser, QString>;

std::map<PlaceKey, QString>& Places()
{
    static std::map<PlaceKey, QString> places;
    return places;
}

PlaceKey KeyOf(ProjectChooser chooser, const QString& projectFolder)
{
    // Cleaning makes "C:/work/./app/" and "C:/work/app" the same key, so both spellings share one
    // place.
    return {chooser, QDir::cleanPath(projectFolder)};
}

} // namespace

QString CChooserPlaces::StartFolder(ProjectChooser chooser, const QString& projectFolder)
{
    const auto found = Places().find(KeyOf(chooser, projectFolder));
    // A remembered folder that is gone since is no place to open in.
    if (found != Places().end() && QFileInfo(found->second).isDir())
        return found->second;
    return QDir::cleanPath(projectFolder);
}

void CChooserPlaces::RememberPick(ProjectChooser chooser, const QString& projectFolder, const QString& picked)
{
    if (picked.isEmpty())
        return;
    // Cleaning also drops a trailing slash. Without that, a picked folder "C:/work/data/" would
    // count as its own parent; cleaned to "C:/work/data" it stores "C:/work", the folder that
    // holds it.
    Places()[KeyOf(chooser, projectFolder)] = QFileInfo(QDir::cleanPath(picked)).absolutePath();
}

void CChooserPlaces::ForgetAll()
{
    Places().clear();
}

QStringList ChooseProjectFiles(QWidget* parent, ProjectChooser chooser, const QString& projectFolder,
                               const QString& title, const QString& filter)
{
    const QStringList picked =
        ChooseOpenFiles(parent, title, filter, CChooserPlaces::StartFolder(chooser, projectFolder));
    // The list must be checked here because front() needs an element; the single-path choosers
    // below leave the check for an empty pick to RememberPick.
    if (!picked.isEmpty())
        CChooserPlaces::RememberPick(chooser, projectFolder, picked.front());
    return picked;
}

QString ChooseProjectFolder(QWidget* parent, ProjectChooser chooser, const QString& projectFolder, const QString& title)
{
    const QString picked = ChooseFolder(parent, title, CChooserPlaces::StartFolder(chooser, projectFolder));
    CChooserPlaces::RememberPick(chooser, projectFolder, picked);
    return picked;
}

QString ChooseProjectScript(QWidget* parent, const QString& projectFolder)
{
    const QString picked =
        ChooseScriptFile(parent, CChooserPlaces::StartFolder(ProjectChooser::ScriptFile, projectFolder));
    CChooserPlaces::RememberPick(ProjectChooser::ScriptFile, projectFolder, picked);
    return picked;
}

} // namespace qtkit
