#pragma once
// Where the file and folder choosers of a project open. Left to itself, a
// chooser opens wherever any chooser was last (the Open dialog's folder, say),
// which has nothing to do with the project. So each chooser of a project
// opens in the project's folder, until the user picks something in it: from
// then on it opens where that was, for that project, while the program runs.

#include <QString>
#include <QStringList>

class QWidget;

namespace qtkit {

// Every chooser that keeps its own place.
enum class ProjectChooser { AddFiles, AddAndroidApplications, AddFolder, ScriptFile, BuildFolder };

class CChooserPlaces final {
public:
    // The folder `chooser` opens in for the project in `projectFolder`.
    static QString StartFolder(ProjectChooser chooser, const QString& projectFolder);
    // The user picked `picked` (a file or a folder): the chooser opens in the
    // folder that holds it next time.
    static void RememberPick(ProjectChooser chooser, const QString& projectFolder, const QString& picked);
    // Forgets every place (tests start afresh).
    static void ForgetAll();
};

// The choosers of qtkit/Prompts.h, opened where CChooserPlaces says and
// remembering what the user picked; empty when the user cancels.
QStringList ChooseProjectFiles(QWidget* parent, ProjectChooser chooser, const QString& projectFolder,
                               const QString& title, const QString& filter);
QString ChooseProjectFolder(QWidget* parent, ProjectChooser chooser, const QString& projectFolder,
                            const QString& title);
// An existing script file (".cmd").
QString ChooseProjectScript(QWidget* parent, const QString& projectFolder);

} // namespace qtkit
