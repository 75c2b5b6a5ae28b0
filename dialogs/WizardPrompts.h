#pragma once
// Everything the New Package Wizard asks outside its own pages: message
// boxes, file and folder choosers, the attribute dialogs and the help site.
// The wizard runs the real dialogs; widget tests give it scripted answers, so
// no modal window has to be answered by a timer.

#include "app/FileAttributes.h"
#include "app/UserInterface.h"
#include "model/Project.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace dialogs {

class IWizardPrompts {
public:
    virtual ~IWizardPrompts() = default;

    // A message box with an OK button and no icon.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // A question with a question icon; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;

    // Empty / nullopt when the user cancels.
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder) = 0;
    virtual QStringList ChooseFiles(QWidget* parent, const QString& title, const QString& filter,
                                    const QString& startFolder) = 0;
    virtual std::optional<QString> ChooseScriptFile(QWidget* parent, const QString& currentPath) = 0;

    // The attributes dialog for files being added to a project of the given
    // platform, and for an entry of the files page; nullopt on Cancel.
    virtual std::optional<app::FileAttributes> AskFileAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                 const std::vector<std::u16string>& paths,
                                                                 std::u16string_view platformShortName) = 0;
    virtual std::optional<app::FileAttributes> AskEntryAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                  const model::FILELIST& entry) = 0;

    virtual void OpenHelpTopic(std::u16string_view topic) = 0;
};

// The real dialogs.
class CWizardDialogs final : public IWizardPrompts {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& text) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& startFolder) override;
    QStringList ChooseFiles(QWidget* parent, const QString& title, const QString& filter,
                            const QString& startFolder) override;
    std::optional<QString> ChooseScriptFile(QWidget* parent, const QString& currentPath) override;
    std::optional<app::FileAttributes> AskFileAttributes(QWidget* parent, app::AttributesDialog kind,
                                                         const std::vector<std::u16string>& paths,
                                                         std::u16string_view platformShortName) override;
    std::optional<app::FileAttributes> AskEntryAttributes(QWidget* parent, app::AttributesDialog kind,
                                                          const model::FILELIST& entry) override;
    void OpenHelpTopic(std::u16string_view topic) override;
};

} // namespace dialogs

