#pragma once
// Opens a topic of the help site (F1 and the Help buttons of the windows,
// dialogs and panes) in the desktop's browser.

#include <QUrl>

#include <functional>
#include <string>
#include <string_view>

namespace qtkit {

// Where the help address of a topic leads. A topic of the site installed
// with the program is opened as its own page, since file launchers may drop
// the "?helpid=" part of the address; a topic without a page of its own
// leads to the index. A web site gets the address as it is. Anything but an
// http, https or file address leads nowhere: the result is empty.
QUrl HelpTopicLocation(const std::u16string& helpAddress);

// Opens the topic; tells the user (over the active window) when no browser
// took it or the address was refused.
void OpenHelpTopic(std::u16string_view topic);

// Tests receive the location instead of the desktop and say whether it
// opened; an empty function restores the desktop.
void SetHelpOpenerForTests(std::function<bool(const QUrl&)> opener);

} // namespace qtkit
