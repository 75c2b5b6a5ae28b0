#pragma once
// The attribute dialogs the New Package Wizard opens over its files page.
// Message boxes, questions, choosers and help go through dialogs/Prompts and
// dialogs/HelpTopic like everywhere else; the attribute dialogs are full
// dialogs of their own, not prompts, so the wizard takes them through this
// seam: widget tests hand it scripted attributes instead of a dialog that
// would wait for a click.

#include "app/FileAttributes.h"
#include "app/UserInterface.h"
#include "model/Project.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace dialogs {

class IWizardAttributeDialogs {
public:
    virtual ~IWizardAttributeDialogs() = default;

    // The attributes dialog for files being added to a project of the given
    // platform, and for an entry of the files page; nullopt on Cancel.
    virtual std::optional<app::FileAttributes> AskFileAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                 const std::vector<std::u16string>& paths,
                                                                 std::u16string_view platformShortName) = 0;
    virtual std::optional<app::FileAttributes> AskEntryAttributes(QWidget* parent, app::AttributesDialog kind,
                                                                  const model::FILELIST& entry) = 0;
};

// The real dialogs.
class CWizardAttributeDialogs final : public IWizardAttributeDialogs {
public:
    std::optional<app::FileAttributes> AskFileAttributes(QWidget* parent, app::AttributesDialog kind,
                                                         const std::vector<std::u16string>& paths,
                                                         std::u16string_view platformShortName) override;
    std::optional<app::FileAttributes> AskEntryAttributes(QWidget* parent, app::AttributesDialog kind,
                                                          const model::FILELIST& entry) override;
};

} // namespace dialogs
