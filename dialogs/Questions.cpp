#include "dialogs/Questions.h"

#include "res/StringTable.h"

#include <QFileDialog>
#include <QMessageBox>

namespace dialogs {

namespace {

const TestAnswers* g_answers = nullptr;

QString Caption()
{
    const std::u16string_view title = res::DocumentStringPart(res::DOC_WINDOW_TITLE);
    return QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size()));
}

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Information: break;
    }
    return QMessageBox::Information;
}

} // namespace

void SetTestAnswers(const TestAnswers* answers)
{
    g_answers = answers;
}

void ShowMessage(QWidget* parent, const QString& text, MessageIcon icon)
{
    if (g_answers) {
        if (g_answers->message)
            g_answers->message(text, icon);
        return;
    }
    QMessageBox box(BoxIcon(icon), Caption(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    if (g_answers)
        return g_answers->yesNo && g_answers->yesNo(text);
    QMessageBox box(QMessageBox::Question, Caption(), text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

QString ChooseFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    if (g_answers)
        return g_answers->folder ? g_answers->folder(startFolder) : QString();
    return QFileDialog::getExistingDirectory(parent, title, startFolder, QFileDialog::ShowDirsOnly);
}

QString ChooseProgram(QWidget* parent, const QString& title)
{
    if (g_answers)
        return g_answers->program ? g_answers->program() : QString();
    return QFileDialog::getOpenFileName(parent, title);
}

} // namespace dialogs
