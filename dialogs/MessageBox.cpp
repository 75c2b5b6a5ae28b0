/*
 * Sends each message either to a hook shared through a function-local static or, when that is
 * empty, to a modal warning box that blocks until closed.
 */
#include "MessageBox.h"

#include "QtText.h"

#include <QMessageBox>

namespace dialogs {

namespace {

std::function<void(const QString&)>& Hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void ShowMessage(QWidget* parent, const QString& text)
{
    if (Hook()) {
        Hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, ToQString(res::DocumentStringPart(res::DOC_WINDOW_TITLE)), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageHookForTests(std::function<void(const QString&)> hook)
{
    Hook() = std::move(hook);
}

} // namespace dialogs
