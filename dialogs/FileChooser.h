#pragma once
// The desktop's file chooser for one existing file, with the program's
// filters written in the "Name (*.x)|*.x|...||" form of the string table.

#include <QString>

#include <functional>
#include <optional>
#include <string_view>

class QWidget;

namespace dialogs {

// "Script Files (*.cmd)|*.cmd|All Files (*.*)|*.*||" becomes
// "Script Files (*.cmd);;All Files (*)": "*.*" means every file, also one
// without an extension.
QString QtFileFilter(std::u16string_view filter);

// nullopt when the user cancels.
std::optional<QString> ChooseExistingFile(QWidget* parent, const QString& title, std::u16string_view filter,
                                          const QString& initialPath);

// Tests answer instead of the chooser (they get title, Qt filter and initial
// path); an empty function restores the chooser.
using FileChooserHook = std::function<std::optional<QString>(const QString&, const QString&, const QString&)>;
void SetFileChooserHookForTests(FileChooserHook hook);

} // namespace dialogs
