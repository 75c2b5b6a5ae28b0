#pragma once
// Opens a topic of the help site (F1 and the Help buttons of the windows,
// dialogs and panes): the site installed with the program in the program's
// help window, a site on a web server in the desktop's browser.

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

// Opens the topic; tells the user (over the active window) when its page is
// missing, no browser took it or the address was refused.
void OpenHelpTopic(std::u16string_view topic);

// Hands a web page (http or https with a host) to the desktop's browser;
// false for any other address, or when no browser took it.
bool OpenWebPage(const QUrl& address);

// Tests receive what would go to the desktop's browser instead and say
// whether it opened; an empty function restores the desktop.
void SetHelpOpenerForTests(std::function<bool(const QUrl&)> opener);

} // namespace qtkit
