#pragma once
// The New Package Wizard's sheet: four pages (package information, scripts,
// files, size settings), the project folder chosen on the first page, and
// the record of what the pages put on disk, taken back unless the sheet ends
// with Finish.

#include "app/NewProjectValues.h"
#include "app/WizardCleanup.h"

#include <QWizard>

#include <string>
#include <vector>

class QString;

namespace dialogs {

// A message of the wizard: the text with an OK button and no icon.
void ShowWizardMessage(QWidget* parent, const QString& text);

class CInfoPage;
class CScriptsPage;
class CSourceDestPage;
class CWizSizeSettings;
class IWizardAttributeDialogs;

class CPackageWizard final : public QWizard {
    Q_OBJECT

public:
    enum PageId { InfoPageId = 0, ScriptsPageId = 1, FilesPageId = 2, SizePageId = 3 };

    CPackageWizard(IWizardAttributeDialogs& attributeDialogs, QWidget* parent = nullptr);
    ~CPackageWizard() override;

    // What the document needs to create the project (after Finish).
    app::NewProjectValues Values() const;

    // For the pages.
    IWizardAttributeDialogs& AttributeDialogs() { return m_attributeDialogs; }
    app::CWizardCleanup& Made() { return m_made; }
    // Set when the first page is passed; ends with a folder separator.
    const std::u16string& ProjectFolder() const { return m_projectFolder; }
    const std::u16string& ProjectName() const { return m_projectName; }
    void SetProject(std::u16string folder, std::u16string name);
    // The chosen platform's short name, as of the first page's last Next.
    std::u16string PlatformShortName() const;
    bool IsPrinter() const;
    std::uint32_t FilesTotalSize() const;
    // The page Next goes to from `id` for the platform as of the first
    // page's last Next; -1 after the last page.
    int PageAfter(int id) const;

    CInfoPage& InfoPage() { return *m_info; }
    CScriptsPage& ScriptsPage() { return *m_scripts; }
    CSourceDestPage& FilesPage() { return *m_files; }
    CWizSizeSettings& SizePage() { return *m_size; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // True once the user entered something: a name, or a page past the first.
    bool WasFilledIn() const;
    void OnPageChanged(int id);
    void OnHelp();
    // The pages in the order the user meets them.
    std::vector<int> PagePath() const;
    void ShowStepTitles();
    void GiveEveryPageTheSameRoom();
    void OpenAtOneSize();
    void SavePageSize(int id);
    void KeepTheProject();

    IWizardAttributeDialogs& m_attributeDialogs;
    app::CWizardCleanup m_made;
    std::u16string m_projectFolder;
    std::u16string m_projectName;
    CInfoPage* m_info = nullptr;
    CScriptsPage* m_scripts = nullptr;
    CSourceDestPage* m_files = nullptr;
    CWizSizeSettings* m_size = nullptr;
    int m_shownPage = -1;
    bool m_ended = false;
    // The default project folder before page 1 stored a new one.
    std::u16string m_projectPathBefore;
};

} // namespace dialogs
