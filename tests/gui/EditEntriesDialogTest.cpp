/*
 * Drives the dialog that edits several entries at once and checks the changes it reports. Each
 * dialog is built from the values the entries share and the number of entries; a field left unset
 * in those values counts as differing and shows as mixed. The tests set boxes and texts as a user
 * would, then compare Changes(), which holds the fields whose value now departs from the shared
 * one.
 */
#include "dialogs/EditEntriesDialog.h"
#include "tests/gui/AccessibleNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using app::CopyRule;
using app::EntryFields;
using dialogs::CEditEntriesDialog;

namespace {

// Matches the start of a label with its mnemonic ampersand removed, so a test can pass just
// "Wait". When nothing matches, the failure is recorded and the first check box stands in, because
// a reference has to be returned.
QCheckBox& Box(QDialog& dialog, const char* text)
{
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text().remove(QLatin1Char('&')).startsWith(QLatin1String(text)))
            return *box;
    ADD_FAILURE() << text;
    return *dialog.findChild<QCheckBox*>();
}

// The index follows the order of findChildren: 0 is the destination, 1 the copy rule. Adding a
// combo box ahead of these shifts both.
QComboBox& Combo(QDialog& dialog, int index)
{
    return *dialog.findChildren<QComboBox*>().at(index);
}

// Entries that share the destination and "do not uninstall" but differ in
// copy rule, auto execute and wait.
const EntryFields kShared{.destination = u"\\Windows\\", .noUninstall = false};

TEST(EditEntriesDialogTest, DifferingFieldsShowMixedAndStayUnlessChanged)
{
    CEditEntriesDialog dialog(kShared, 4);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit 4 Entries"));
    EXPECT_EQ(Combo(dialog, 0).currentText(), QStringLiteral("\\Windows\\"));
    EXPECT_EQ(Combo(dialog, 1).currentIndex(), -1);
    EXPECT_EQ(Combo(dialog, 1).placeholderText(), QStringLiteral("(different values)"));
    EXPECT_EQ(Box(dialog, "Do not uninstall").checkState(), Qt::Unchecked);
    EXPECT_EQ(Box(dialog, "Automatically").checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Box(dialog, "Wait").checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(guitest::UnnamedControls(dialog).isEmpty())
        << guitest::UnnamedControls(dialog).join(u',').toStdString();
    // Nothing touched: nothing changes.
    EXPECT_TRUE(dialog.Changes().Empty());
}

TEST(EditEntriesDialogTest, OnlyTheFieldsTheUserSetAreChanges)
{
    CEditEntriesDialog dialog(kShared, 3);
    // Index 2 has to stay CopyRule::IF_MISSING, which is what the comparison below expects.
    Combo(dialog, 1).setCurrentIndex(2);
    QCheckBox& wait = Box(dialog, "Wait");
    wait.click(); // from mixed to checked, and no way back to mixed
    EXPECT_FALSE(wait.isTristate());
    Box(dialog, "Do not uninstall").click();
    EXPECT_EQ(dialog.Changes(),
              (EntryFields{.copyRule = CopyRule::IF_MISSING, .noUninstall = true, .wait = wait.isChecked()}));

    // Checking a shared box back to its value is no change; a new folder is.
    Box(dialog, "Do not uninstall").click();
    Combo(dialog, 0).lineEdit()->setText(QStringLiteral("\\Program Files"));
    EXPECT_EQ(
        dialog.Changes(),
        (EntryFields{.destination = u"\\Program Files", .copyRule = CopyRule::IF_MISSING, .wait = wait.isChecked()}));
}

TEST(EditEntriesDialogTest, MixedDestinationShowsPlaceholderAndAnEmptyTextIsNoChange)
{
    // With no field set at all, the destination counts as differing too, unlike in kShared.
    CEditEntriesDialog dialog(EntryFields{}, 2);
    QComboBox& destination = Combo(dialog, 0);
    EXPECT_TRUE(destination.currentText().isEmpty());
    EXPECT_EQ(destination.lineEdit()->placeholderText(), QStringLiteral("(different values)"));
    EXPECT_TRUE(dialog.Changes().Empty());
}

} // namespace
