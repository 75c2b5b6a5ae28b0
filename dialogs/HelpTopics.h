#pragma once
// Opens a help topic of the help site through the desktop's browser.

#include <QUrl>

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace dialogs {

// Where the help address of a topic leads. A topic of the site installed
// with the program is opened as its own page, since file launchers may drop
// the "?helpid=" part of the address; a topic without a page of its own
// leads to the index. Any other site gets the address as it is.
QUrl HelpTopicLocation(const std::u16string& helpAddress);

// Opens the topic; tells the user when no browser took it.
void OpenHelpTopic(QWidget* parent, std::u16string_view topic);

// Test hook: receives the location instead of the desktop; null restores it.
void SetHelpOpenerForTesting(std::function<bool(const QUrl&)> opener);

} // namespace dialogs
