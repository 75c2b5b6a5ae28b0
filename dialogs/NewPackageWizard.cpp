/*
 * Runs the new package wizard and the question that follows a created project, turning each
 * dialog's outcome into a plain value for the caller.
 */
#include "dialogs/NewPackageWizard.h"

#include "dialogs/PackageWizard.h"
#include "dialogs/WizardAttributeDialogs.h"
#include "qtkit/QtText.h"

#include <QAbstractButton>
#include <QMessageBox>

using qtkit::LoadText;

namespace dialogs {

std::optional<app::NewProjectValues> RunNewPackageWizard(QWidget* parent)
{
    // Declared before the sheet so that it is destroyed after it.
    CWizardAttributeDialogs attributeDialogs;
    CPackageWizard sheet(attributeDialogs, parent);
    if (sheet.exec() != QDialog::Accepted)
        return std::nullopt;
    return sheet.Values();
}

std::unique_ptr<QMessageBox> MakeBuildPackageNowBox(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, LoadText(res::IDS_CREATED_TITLE),
                                             LoadText(res::IDS_CREATED_MAIN_TEXT), QMessageBox::Close, parent);
    box->setInformativeText(LoadText(res::IDS_CREATED_TEXT));
    QPushButton* buildNow = box->addButton(LoadText(res::IDS_BUILD_PACKAGE_NOW), QMessageBox::AcceptRole);
    box->setDefaultButton(buildNow);
    // Enter builds, Escape closes without building.
    box->setEscapeButton(QMessageBox::Close);
    return box;
}

bool ChoseBuildPackageNow(const QMessageBox& box)
{
    const QAbstractButton* clicked = box.clickedButton();
    // No clicked button counts as no; the cast is needed because buttonRole takes a non-const
    // pointer.
    return clicked && box.buttonRole(const_cast<QAbstractButton*>(clicked)) == QMessageBox::AcceptRole;
}

bool AskBuildPackageNow(QWidget* parent)
{
    // The owner deletes the box here, ahead of its parent.
    const auto box = MakeBuildPackageNowBox(parent);
    box->exec();
    return ChoseBuildPackageNow(*box);
}

} // namespace dialogs
