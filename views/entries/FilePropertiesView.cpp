#include "views/entries/FilePropertiesView.h"

#include "app/editing/ExecuteCommand.h"
#include "qtkit/BuddyLabel.h"

#include "dialogs/AutoComboBox.h"
#include "dialogs/GroupFrame.h"
#include "model/Catalogue.h"
#include "model/FileKinds.h"
#include "model/ProjectFile.h"
#include "packager/build/CabInspector.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "qtkit/LineEdit.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "settings/RememberedDestinations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

using qtkit::BuddyLabel;

namespace views {

namespace {

using qtkit::LoadText;
using qtkit::ToQString;
using qtkit::ToU16;

// The capacity of the entry's Src serves as the limit for every line edit made here and for the
// destination. FileName has a limit of its own, which the edit does not enforce, so CheckLengths
// tests it.
constexpr int kFieldLength = decltype(model::FILELIST::Src)::kMaxLength;
constexpr std::size_t kFileNameLength = decltype(model::FILELIST::FileName)::kMaxLength;

// Hides the toolkit function of the same name within this namespace, so that callers can pass a
// text id. The qualified call inside is what keeps it from calling itself.
QLabel* BuddyLabel(unsigned textId, QWidget* buddy, QWidget* parent)
{
    return qtkit::BuddyLabel(LoadText(textId), buddy, parent);
}

// The length limit also holds for text set from code: Qt cuts a longer one without a signal of its
// own, in read-only fields too.
QLineEdit* LineEdit(QWidget* parent, bool readOnly)
{
    auto* edit = new qtkit::CLineEdit(parent);
    edit->setReadOnly(readOnly);
    edit->setMaxLength(kFieldLength);
    return edit;
}

} // namespace

// The category comes from the stored file name and must be known before BuildControls, which
// labels the auto-execute box by it. Load comes last because it fills the controls and calls the
// handlers that work on them.
CFilePropertiesView::CFilePropertiesView(app::CCrateloomDoc& document, app::Position position, QWidget* parent)
    : CEntryPropertiesView(document, position, parent), m_category(model::ExecutionTypeOf(position->FileName.view()))
{
    BuildControls();
    ConnectControls();
    ApplyAppearance();
    Load();
}

void CFilePropertiesView::BuildControls()
{
    QWidget* form = &Form();
    m_ui.fileName = LineEdit(form, true);
    m_ui.source = LineEdit(form, false);
    m_ui.destination = new dialogs::CAutoComboBox(form);
    m_ui.destination->setEditable(true);
    m_ui.destination->setInsertPolicy(QComboBox::NoInsert); // the list changes only on Save
    m_ui.destination->lineEdit()->setMaxLength(kFieldLength);
    m_ui.save = new QPushButton(LoadText(res::IDS_BUTTON_SAVE), form);
    m_ui.edit = new QPushButton(LoadText(res::IDS_BUTTON_EDIT), form);
    m_ui.help = new QPushButton(LoadText(res::IDS_BUTTON_HELP), form);

    m_ui.copyRule = new QGroupBox(LoadText(res::IDS_ATTR_COPY_RULE), form);
    m_ui.copyAlways = new QRadioButton(LoadText(res::IDS_ATTR_ALWAYS_COPY), m_ui.copyRule);
    m_ui.copyIfOlder = new QRadioButton(LoadText(res::IDS_ATTR_REPLACE_OLDER), m_ui.copyRule);
    m_ui.copyIfNotExist = new QRadioButton(LoadText(res::IDS_ATTR_COPY_IF_MISSING), m_ui.copyRule);
    auto* copyLayout = new QVBoxLayout(m_ui.copyRule);
    for (QRadioButton* button : {m_ui.copyAlways, m_ui.copyIfOlder, m_ui.copyIfNotExist})
        copyLayout->addWidget(button);
    m_ui.noUninstall = new QCheckBox(LoadText(res::IDS_ATTR_NO_UNINSTALL), form);

    m_ui.autoGroup = new dialogs::CGroupFrame(LoadText(res::IDS_AUTO_EXECUTE_GROUP), form);
    m_ui.autoExecute = new QCheckBox(ToQString(model::ExecutionCheckBoxLabel(m_category).text), m_ui.autoGroup);
    m_ui.wait = new QCheckBox(LoadText(res::IDS_WAIT_FOR_PROGRAM), m_ui.autoGroup);
    m_ui.format = LineEdit(m_ui.autoGroup, false);
    m_ui.preview = LineEdit(m_ui.autoGroup, true);
    m_ui.uninstall = LineEdit(m_ui.autoGroup, false);
    m_ui.reset = new QPushButton(LoadText(res::IDS_BUTTON_RESET), m_ui.autoGroup);
    m_ui.refresh = new QPushButton(LoadText(res::IDS_BUTTON_REFRESH), m_ui.autoGroup);
    m_ui.formatLabel = BuddyLabel(res::IDS_FORMAT, m_ui.format, m_ui.autoGroup);
    m_ui.previewLabel = BuddyLabel(res::IDS_PREVIEW, m_ui.preview, m_ui.autoGroup);
    m_ui.uninstallLabel = BuddyLabel(res::IDS_UNINSTALL, m_ui.uninstall, m_ui.autoGroup);
    auto* autoLayout = new QGridLayout(m_ui.autoGroup);
    autoLayout->addWidget(m_ui.autoExecute, 0, 0, 1, 3);
    autoLayout->addWidget(m_ui.wait, 1, 0, 1, 3);
    autoLayout->addWidget(m_ui.formatLabel, 2, 0);
    autoLayout->addWidget(m_ui.format, 2, 1);
    autoLayout->addWidget(m_ui.reset, 2, 2);
    autoLayout->addWidget(m_ui.previewLabel, 3, 0);
    autoLayout->addWidget(m_ui.preview, 3, 1);
    autoLayout->addWidget(m_ui.refresh, 3, 2);
    autoLayout->addWidget(m_ui.uninstallLabel, 4, 0);
    autoLayout->addWidget(m_ui.uninstall, 4, 1, 1, 2);
    autoLayout->setColumnStretch(1, 1);

    auto* layout = new QGridLayout(form);
    layout->addWidget(BuddyLabel(res::IDS_FILE_NAME, m_ui.fileName, form), 0, 0);
    layout->addWidget(m_ui.fileName, 0, 1);
    layout->addWidget(m_ui.save, 0, 2);
    layout->addWidget(BuddyLabel(res::IDS_SOURCE_PATH, m_ui.source, form), 1, 0);
    layout->addWidget(m_ui.source, 1, 1);
    layout->addWidget(m_ui.edit, 1, 2);
    m_ui.destinationLabel = BuddyLabel(res::IDS_DESTINATION_ON_DEVICE, m_ui.destination, form);
    layout->addWidget(m_ui.destinationLabel, 2, 0);
    layout->addWidget(m_ui.destination, 2, 1);
    layout->addWidget(m_ui.help, 2, 2);
    layout->addWidget(m_ui.copyRule, 3, 0, 1, 3);
    layout->addWidget(m_ui.noUninstall, 4, 0, 1, 3);
    layout->addWidget(m_ui.autoGroup, 5, 0, 1, 3);
    layout->setRowStretch(6, 1);
    layout->setColumnStretch(1, 1);
}

// The choice of signal matters. textChanged and editTextChanged also report text set from code, so
// a Reset marks the view as modified. textEdited and clicked report the user's actions alone, so
// Load can fill the source without replacing the stored file name, and can set the check boxes
// without running their handlers.
void CFilePropertiesView::ConnectControls()
{
    for (QLineEdit* edit : {m_ui.source, m_ui.format, m_ui.uninstall})
        connect(edit, &QLineEdit::textChanged, this, &CFilePropertiesView::MarkModified);
    connect(m_ui.source, &QLineEdit::textEdited, this, &CFilePropertiesView::OnSourceTyped);
    connect(m_ui.destination, &QComboBox::editTextChanged, this, &CFilePropertiesView::MarkModified);
    // A pick from the list arrives through activated and a typed destination through
    // editingFinished. When both fire for one change, the second finds m_lastDestination already
    // up to date.
    connect(m_ui.destination, &QComboBox::activated, this, &CFilePropertiesView::OnDestinationChanged);
    connect(m_ui.destination->lineEdit(), &QLineEdit::editingFinished, this,
            &CFilePropertiesView::OnDestinationChanged);
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(m_ui.copyAlways), static_cast<QAbstractButton*>(m_ui.copyIfOlder),
          static_cast<QAbstractButton*>(m_ui.copyIfNotExist), static_cast<QAbstractButton*>(m_ui.wait)})
        connect(button, &QAbstractButton::clicked, this, &CFilePropertiesView::MarkModified);
    for (QCheckBox* box : {m_ui.noUninstall, m_ui.autoExecute})
        connect(box, &QCheckBox::clicked, this, [this] {
            ApplyAutoExecuteRule();
            MarkModified();
        });
    // The preview follows the format when Enter is pressed or the field loses the focus, not at
    // each key; CheckCommand therefore refreshes it once more.
    connect(m_ui.format, &QLineEdit::editingFinished, this, &CFilePropertiesView::RefreshPreview);
    connect(m_ui.refresh, &QPushButton::clicked, this, &CFilePropertiesView::RefreshPreview);
    connect(m_ui.reset, &QPushButton::clicked, this, &CFilePropertiesView::Reset);
    connect(m_ui.edit, &QPushButton::clicked, this, &CFilePropertiesView::OpenSourceForEditing);
    ConnectSaveAndHelp(*m_ui.save, *m_ui.help);
}

std::u16string_view CFilePropertiesView::HelpTopic() const
{
    return app::HelpTopicOf(m_category);
}

// The path as it stands in the field, since the working copy does not get a typed path until Save.
std::u16string CFilePropertiesView::SourceShown() const
{
    return ToU16(m_ui.source->text());
}

// The handlers are already connected while this runs, but MarkModified ignores them up to
// LoadingDone. The destination is filled before Reset can run, because the default command is
// built from it.
void CFilePropertiesView::Load()
{
    m_ui.fileName->setText(ToQString(Entry().FileName));
    m_ui.source->setText(ToQString(Entry().Src));
    m_ui.format->setText(ToQString(Entry().Params));
    m_ui.uninstall->setText(ToQString(Entry().Uninst));
    FillDestinations();

    const std::uint32_t flags = Entry().Flags;
    // When several copy flags are set, FL_FORCE_COPY wins over FL_REPLACE_IF_OLDER, and that over
    // FL_COPY_IF_NOT_EXIST. An entry with the last two shows "if older", and a Save then writes
    // that flag alone. With none of the three set, the rule shown is "always".
    QRadioButton* rule = m_ui.copyAlways;
    if (!(flags & model::FL_FORCE_COPY) && (flags & model::FL_REPLACE_IF_OLDER))
        rule = m_ui.copyIfOlder;
    else if (!(flags & (model::FL_FORCE_COPY | model::FL_REPLACE_IF_OLDER)) && (flags & model::FL_COPY_IF_NOT_EXIST))
        rule = m_ui.copyIfNotExist;
    rule->setChecked(true);
    m_ui.noUninstall->setChecked(flags & model::FL_NO_UNINSTALL);
    m_ui.autoExecute->setChecked(flags & model::FL_AUTO_EXECUTE);
    m_ui.wait->setChecked(flags & model::FL_WAIT);

    ApplyCategory();
    // An entry without a command gets the default one of its category. This happens before
    // LoadingDone, so the proposal does not count as a change by the user.
    if (m_ui.format->text().isEmpty())
        Reset();
    ApplyAutoExecuteRule();
    LoadingDone();
    // Runs after LoadingDone and still leaves the view unmodified, because FillDestinations has
    // set m_lastDestination to the text now shown.
    OnDestinationChanged();
    ApplyPlatformRule();
}

void CFilePropertiesView::FillDestinations()
{
    dialogs::CAutoComboBox& box = *m_ui.destination;
    std::vector<std::u16string> folders = settings::LoadDestinations();
    settings::AppendFixedDestination(folders, settings::kDeviceTempFolder);
    const std::u16string destination = Entry().DestDir.str();
    settings::OfferDestination(folders, destination);
    for (const std::u16string& folder : folders)
        box.addItem(ToQString(folder));
    box.setCurrentIndex(destination.empty() ? 0 : box.FindNoCase(ToQString(destination)));
    m_lastDestination = ToU16(box.currentText());
}

// Sets what is visible, whereas ApplyAutoExecuteRule sets what is enabled, so the two can run in
// either order. The Edit button is the exception: it stays visible and is disabled for programs.
void CFilePropertiesView::ApplyCategory()
{
    const app::CategoryControls shown = app::ControlsOf(m_category);
    for (QWidget* widget : {static_cast<QWidget*>(m_ui.reset), static_cast<QWidget*>(m_ui.refresh),
                            static_cast<QWidget*>(m_ui.format), static_cast<QWidget*>(m_ui.formatLabel),
                            static_cast<QWidget*>(m_ui.preview), static_cast<QWidget*>(m_ui.previewLabel)})
        widget->setVisible(shown.command);
    m_ui.wait->setVisible(shown.wait);
    m_ui.uninstall->setVisible(shown.uninstall);
    m_ui.uninstallLabel->setVisible(shown.uninstall);
    m_ui.edit->setEnabled(m_category != model::EXEC_PROGRAM);
}

void CFilePropertiesView::OnDestinationChanged()
{
    const std::u16string destination = ToU16(m_ui.destination->currentText());
    ApplyPlatformRule();
    RefreshPreview();
    // Both sides are brought to the same form and compared without regard to case, so a mere
    // difference in spelling adds no mark here. m_lastDestination is replaced after the
    // comparison, which needs the old value.
    if (!platform::EqualsNoCase(model::WithDeviceSeparator(destination), model::WithDeviceSeparator(m_lastDestination)))
        MarkModified();
    m_lastDestination = destination;
}

// The command controls follow the auto-execute box; the uninstall line also needs "no uninstall"
// to be off. Disabled controls keep their contents, and Save stores them all the same, so
// switching the box off and on again loses nothing.
void CFilePropertiesView::ApplyAutoExecuteRule()
{
    const bool on = m_ui.autoExecute->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(m_ui.reset), static_cast<QWidget*>(m_ui.refresh), static_cast<QWidget*>(m_ui.format),
          static_cast<QWidget*>(m_ui.formatLabel), static_cast<QWidget*>(m_ui.preview),
          static_cast<QWidget*>(m_ui.previewLabel), static_cast<QWidget*>(m_ui.wait)})
        widget->setEnabled(on);
    const bool uninstall = on && !m_ui.noUninstall->isChecked();
    m_ui.uninstall->setEnabled(uninstall);
    m_ui.uninstallLabel->setEnabled(uninstall);
    RefreshPreview();
}

void CFilePropertiesView::ApplyPlatformRule()
{
    // A scanner takes every file to the same place, the same way, and
    // decides itself whether a file runs. The command of a file that runs
    // stays editable: only the frame around it is greyed, since disabling
    // the group would lock every control inside it.
    const bool free = !model::IsHoneywellScannerPlatform(Document().Project().Platform);
    for (QWidget* widget : {static_cast<QWidget*>(m_ui.destinationLabel), static_cast<QWidget*>(m_ui.destination),
                            static_cast<QWidget*>(m_ui.copyRule), static_cast<QWidget*>(m_ui.noUninstall),
                            static_cast<QWidget*>(m_ui.autoExecute)})
        widget->setEnabled(free);
    m_ui.autoGroup->SetFrameEnabled(free);
}

// Built from the controls, so that the preview and the check in CheckCommand work with the same
// path, saved or not.
std::u16string CFilePropertiesView::DevicePathNow() const
{
    return model::JoinDevicePath(ToU16(m_ui.destination->currentText()), ToU16(m_ui.fileName->text()));
}

void CFilePropertiesView::RefreshPreview()
{
    m_ui.preview->setText(ToQString(app::CommandPreview(ToU16(m_ui.format->text()), DevicePathNow())));
}

// Puts the category's default command in place of the user's and empties the uninstall line, which
// is then filled again for cabinets alone.
void CFilePropertiesView::Reset()
{
    m_ui.preview->clear();
    m_ui.uninstall->clear();
    // A scratch copy carries the destination and name now shown to the default command; the
    // working copy itself stays untouched until Save.
    model::FILELIST current = Entry();
    current.DestDir = ToU16(m_ui.destination->currentText());
    current.FileName = ToU16(m_ui.fileName->text());
    m_ui.format->setText(ToQString(model::DefaultCommandFormat(m_category, current)));
    if (m_category == model::EXEC_CAB) {
        // The uninstall line names the cabinet's application; a cabinet that
        // cannot be inspected leaves the field empty.
        std::u16string uninstall;
        if (packager::AddCabUninstall(uninstall, ToU16(m_ui.source->text())))
            m_ui.uninstall->setText(ToQString(uninstall));
    }
    RefreshPreview();
}

// The file name field is read-only and gets its text from the last part of the typed path. The
// preview is not refreshed here; it catches up at the next RefreshPreview, at the latest in
// CheckCommand when auto-execute is on.
void CFilePropertiesView::OnSourceTyped(const QString& text)
{
    m_ui.fileName->setText(ToQString(platform::FileNameOf(ToU16(text))));
}

void CFilePropertiesView::OpenSourceForEditing()
{
    // The Edit button is already disabled for programs; this keeps the rule for any other caller,
    // as opening a program would run it.
    if (m_category == model::EXEC_PROGRAM)
        return;
    std::error_code ec;
    const std::filesystem::path source = std::filesystem::absolute(platform::ToFsPath(ToU16(m_ui.source->text())), ec);
    const QString path = QString::fromStdString(source.string());
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    // No program is associated with the file: let the user pick one. The
    // path goes to it as one argument, never through a shell.
    const QString program =
        qtkit::ChooseProgram(this, ToQString(res::FormatString(res::IDS_OPEN_WITH, path.toStdU16String())));
    // An empty choice ends quietly without a message. The chosen program runs detached, so it is
    // not tied to this window and nothing waits for it.
    if (!program.isEmpty() && !QProcess::startDetached(program, {path}))
        qtkit::ShowMessage(this, ToQString(res::FormatString(res::IDS_ERROR_OPENING_FILE, path.toStdU16String())),
                           qtkit::MessageIcon::Warning);
}

// Builds the flags from nothing instead of changing the loaded ones, so exactly one copy rule is
// set. The wait box counts even while it is disabled, which keeps its state for an entry that does
// not run at present.
std::uint32_t CFilePropertiesView::FlagsFromControls() const
{
    std::uint32_t flags = model::FL_FORCE_COPY;
    if (m_ui.copyIfOlder->isChecked())
        flags = model::FL_REPLACE_IF_OLDER;
    else if (m_ui.copyIfNotExist->isChecked())
        flags = model::FL_COPY_IF_NOT_EXIST;
    if (m_ui.noUninstall->isChecked())
        flags |= model::FL_NO_UNINSTALL;
    if (m_ui.autoExecute->isChecked())
        flags |= model::FL_AUTO_EXECUTE;
    if (m_ui.wait->isChecked())
        flags |= model::FL_WAIT;
    return flags;
}

// A file that is not run passes whatever its command says. Otherwise the expanded command is
// judged, not the format, with blanks at both ends ignored.
bool CFilePropertiesView::CheckCommand()
{
    if (!m_ui.autoExecute->isChecked())
        return true;
    // Save can come from the project's own save while the format field still has the focus, before
    // editingFinished has updated the preview.
    RefreshPreview();
    const std::u16string preview = ToU16(m_ui.preview->text().trimmed());
    if (app::IsAcceptedCommand(m_category, preview, DevicePathNow()))
        return true;
    qtkit::ShowMessage(this, LoadText(res::IDS_INVALID_AUTOEXEC), qtkit::MessageIcon::Information);
    m_ui.format->setFocus(Qt::OtherFocusReason);
    return false;
}

bool CFilePropertiesView::CheckLengths()
{
    // Measured with the separator, in the form Save stores: a text that just fills the field can
    // exceed the limit once WithDeviceSeparator has extended it.
    if (model::WithDeviceSeparator(ToU16(m_ui.destination->currentText())).size() >
        static_cast<std::size_t>(kFieldLength)) {
        qtkit::ShowMessage(this, ToQString(res::FormatString(res::IDS_DESTINATION_TOO_LONG, kFieldLength)),
                           qtkit::MessageIcon::Information);
        m_ui.destination->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const std::u16string fileName = ToU16(m_ui.fileName->text());
    if (fileName.size() > kFileNameLength) {
        qtkit::ShowMessage(
            this,
            ToQString(res::FormatString(res::IDS_FILE_NAME_TOO_LONG, fileName, static_cast<int>(kFileNameLength))),
            qtkit::MessageIcon::Information);
        return false;
    }
    return true;
}

bool CFilePropertiesView::Save()
{
    if (!CheckCommand() || !CheckSourceReadable(ToU16(m_ui.source->text())) || !CheckLengths())
        return false;

    const std::u16string destination = model::WithDeviceSeparator(ToU16(m_ui.destination->currentText()));
    m_ui.destination->setEditText(ToQString(destination));
    m_lastDestination = destination;
    model::FILELIST& entry = Entry();
    entry.Src = ToU16(m_ui.source->text());
    entry.FileName = ToU16(m_ui.fileName->text());
    entry.Uninst = ToU16(m_ui.uninstall->text());
    entry.Params = ToU16(m_ui.format->text());
    entry.DestDir = destination;
    entry.Flags = FlagsFromControls();

    std::vector<std::u16string> destinations;
    for (int i = 0; i < m_ui.destination->count(); ++i)
        destinations.push_back(ToU16(m_ui.destination->itemText(i)));
    settings::SaveDestinations(destinations); // a list that cannot be kept costs only the proposal

    StoreEntry();
    return true;
}

} // namespace views
