#include "views/properties/PropertiesView.h"

#include "app/editing/PackageProperties.h"
#include "model/Catalogue.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "qtkit/ProjectChoosers.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "views/properties/PropertyGridDelegate.h"
#include "views/properties/PropertyGridModel.h"
#include "views/properties/PropertyGridView.h"

#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

namespace views {

namespace {

using qtkit::LoadText;
using qtkit::ToQString;
using qtkit::ToU16;

// What each text item may hold: what its project field stores.
constexpr int TypingLimit(std::size_t fieldLength)
{
    return static_cast<int>(fieldLength);
}

// Filters by code, not by position, so the table need not be sorted; the names keep the order of
// the table.
QStringList DisplayNames(std::span<const model::CatalogueEntry> table, std::uint16_t firstCode)
{
    QStringList names;
    for (const model::CatalogueEntry& entry : table)
        if (entry.code >= firstCode)
            names << ToQString(entry.displayName);
    return names;
}

// An item that names no parent gets -1, and one without a limit of its own gets 32767. The empty
// braces leave the choices blank; GridItems fills them in for the two Choice items.
PropertyItemInfo Item(int id, PropertyKind kind, unsigned caption, int maxLength = 32767, int parentId = -1)
{
    // The description of every item follows its caption in the string table.
    return PropertyItemInfo{id, kind, LoadText(caption), LoadText(caption + 1), maxLength, {}, parentId};
}

std::vector<PropertyItemInfo> GridItems()
{
    // The two Choice items are built ahead of the list because their choices must be set before
    // the list copies them.
    PropertyItemInfo processor = Item(ItemProcessor, PropertyKind::Choice, res::IDS_PROP_PROCESSOR);
    processor.choices = DisplayNames(model::Processors(), model::PROCESSOR_ALL);
    PropertyItemInfo platformItem = Item(ItemPlatform, PropertyKind::Choice, res::IDS_PROP_PLATFORM);
    platformItem.choices = DisplayNames(model::Platforms(), model::PLATFORM_ALL); // never "(Please select)"
    return {
        Item(ItemPackageFile, PropertyKind::Text, res::IDS_PROP_PACKAGE_FILE,
             TypingLimit(app::kPackageFileTypingLimit)),
        Item(ItemBuildDirectory, PropertyKind::Folder, res::IDS_PROP_BUILD_DIR,
             TypingLimit(app::kMaxBuildDirectoryLength)),
        processor,
        platformItem,
        Item(ItemOsVersions, PropertyKind::VersionRange, res::IDS_PROP_OS_VERSIONS),
        Item(ItemMinimumVersion, PropertyKind::Version, res::IDS_PROP_MIN_VERSION,
             TypingLimit(app::kMaxOsVersionLength), ItemOsVersions),
        Item(ItemMaximumVersion, PropertyKind::Version, res::IDS_PROP_MAX_VERSION,
             TypingLimit(app::kMaxOsVersionLength), ItemOsVersions),
        Item(ItemVersionString, PropertyKind::Text, res::IDS_PROP_VERSION_STRING, TypingLimit(app::kMaxVersionLength)),
        Item(ItemComment, PropertyKind::Text, res::IDS_PROP_COMMENT, TypingLimit(app::kMaxCommentLength)),
        Item(ItemVendor, PropertyKind::Text, res::IDS_PROP_VENDOR, TypingLimit(app::kMaxVendorLength)),
        Item(ItemCheckDeviceMemory, PropertyKind::YesNo, res::IDS_PROP_CHECK_MEMORY),
        Item(ItemExtraSpace, PropertyKind::Real, res::IDS_PROP_EXTRA_SPACE),
        Item(ItemPrompt, PropertyKind::YesNo, res::IDS_PROP_PROMPT),
        Item(ItemMessage, PropertyKind::Text, res::IDS_PROP_MESSAGE, TypingLimit(app::kMaxPromptMessageLength)),
        Item(ItemTimeout, PropertyKind::Count, res::IDS_PROP_TIMEOUT, TypingLimit(app::kPromptTimeoutTypingLimit)),
    };
}

// The items behind the fields the project file reader insists on (an
// incomplete project does not open again): an empty value is refused. The
// version parts refuse it by their own rule.
bool NeedsAValue(int id)
{
    return id == ItemPackageFile || id == ItemBuildDirectory || id == ItemProcessor || id == ItemPlatform ||
           id == ItemVersionString;
}

QString FolderChooser(QWidget* parent, const QString& projectFolder)
{
    const QString chosen = qtkit::ChooseProjectFolder(parent, qtkit::ProjectChooser::BuildFolder, projectFolder,
                                                      LoadText(res::IDS_CHOOSE_BUILD_DIR));
    // An empty choice goes back as it is and does not pass through UniversalPath.
    if (chosen.isEmpty())
        return chosen;
    return ToQString(platform::UniversalPath(ToU16(chosen)));
}

} // namespace

CPropertiesView::CPropertiesView(app::CCrateloomDoc& document, QWidget* parent)
    : QWidget(parent), m_document(document), m_model(new CPropertyGridModel(GridItems(), this)),
      m_grid(new CPropertyGridView(this)), m_description(new QLabel(this))
{
    m_grid->setModel(m_model);
    // The view does not take ownership of a delegate, so the grid is also given as its parent and
    // deletes it.
    m_grid->setItemDelegate(new CPropertyGridDelegate(
        // Like every chooser of the project, it opens in the project's folder
        // or where the user last picked in it, not at the value.
        [this](QWidget* parent, const QString&) {
            return FolderChooser(parent, ToQString(m_document.ProjectFolder()));
        },
        m_grid));
    m_grid->setAccessibleName(LoadText(res::IDS_GRID_NAME));
    m_grid->setWhatsThis(LoadText(res::IDS_WHATSTHIS_PROPERTIES_GRID));
    m_description->setWordWrap(true);
    // Rich text makes the caption bold, which is why ShowDescription has to escape what it
    // inserts.
    m_description->setTextFormat(Qt::RichText);
    // Room for three lines, the caption and two of description: at a line spacing of 15 pixels,
    // 45. Short texts then do not make the grid above change its height.
    m_description->setMinimumHeight(m_description->fontMetrics().lineSpacing() * 3);
    m_description->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_description);
    setFocusProxy(m_grid);

    connect(m_model, &CPropertyGridModel::valueEdited, this, &CPropertiesView::OnValueEdited);
    // Must come after setModel, which gives the grid a new selection model; a connection to the
    // earlier one would not report the current item.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ShowDescription(current); });

    m_document.AddObserver(*this);
    Fill();
}

CPropertiesView::~CPropertiesView()
{
    // The document is held by reference and is used here, so it has to outlive this view. Without
    // this call it would go on notifying a destroyed observer.
    m_document.RemoveObserver(*this);
}

void CPropertiesView::OnUpdate(app::Hint hint, const app::HintObject&)
{
    if (hint == app::HINT_RELOAD) {
        Fill();
    } else if (hint == app::HINT_PROPERTIES && m_document.HasProject()) {
        const app::PackagePropertyValues now = app::ReadPackageProperties(m_document.Project());
        if (m_writingBack)
            m_shown = now;
        else if (now != m_shown)
            Fill();
    }
}

void CPropertiesView::Fill()
{
    m_grid->DiscardOpenEditor(); // what was typed belonged to the project that went
    // Bound to a reference on both sides: a conditional of the project and a
    // temporary would copy the project with all its entries.
    const model::CProject none;
    const model::CProject& project = m_document.HasProject() ? m_document.Project() : none;
    const app::PackagePropertyValues values = app::ReadPackageProperties(project);
    m_shown = values;
    m_model->SetValue(ItemPackageFile, ToQString(values.packageFile));
    m_model->SetValue(ItemBuildDirectory, ToQString(values.buildDirectory));
    m_model->SetValue(ItemProcessor, ToQString(values.processor));
    m_model->SetValue(ItemPlatform, ToQString(values.platform));
    m_model->SetValue(ItemOsVersions, ToQString(values.osVersions));
    const auto [minimum, maximum] = app::SplitVersionRange(values.osVersions);
    m_model->SetValue(ItemMinimumVersion, ToQString(minimum));
    m_model->SetValue(ItemMaximumVersion, ToQString(maximum));
    m_model->SetValue(ItemVersionString, ToQString(values.versionString));
    m_model->SetValue(ItemComment, ToQString(values.comment));
    m_model->SetValue(ItemVendor, ToQString(values.vendor));
    m_model->SetValue(ItemCheckDeviceMemory, values.checkDeviceMemory);
    m_model->SetValue(ItemExtraSpace, values.extraSpaceKb);
    m_model->SetValue(ItemPrompt, values.prompt);
    m_model->SetValue(ItemMessage, ToQString(values.message));
    m_model->SetValue(ItemTimeout, qlonglong{values.timeout});
    m_model->SetReadOnly(ItemExtraSpace, !values.checkDeviceMemory);
    m_model->SetReadOnly(ItemMessage, !values.prompt);
    m_model->SetReadOnly(ItemTimeout, !values.prompt);
    setEnabled(m_document.HasProject());
}

void CPropertiesView::CommitEdit()
{
    m_grid->CommitOpenEditor();
}

bool CPropertiesView::IsEditing() const
{
    return m_grid->OpenEditor() != nullptr;
}

void CPropertiesView::ApplyAppearance()
{
    // The grid follows the application's style; no view-settings slot is its own.
    m_grid->viewport()->update();
}

void CPropertiesView::OnValueEdited(int id, const QVariant& value)
{
    const QString text = value.toString();
    if (const std::optional<QString> refusal = RefusalOf(id, text)) {
        // The item keeps its value; nothing reaches the document.
        ShowLater(*refusal, qtkit::MessageIcon::Error);
        return;
    }
    switch (id) {
    case ItemPackageFile: m_model->SetValue(id, ToQString(app::WithPackageExtension(ToU16(text)))); break;
    case ItemCheckDeviceMemory:
        m_model->SetValue(id, value);
        m_model->SetReadOnly(ItemExtraSpace, !value.toBool());
        if (!value.toBool())
            m_model->SetValue(ItemExtraSpace, 0.0);
        break;
    case ItemPrompt:
        m_model->SetValue(id, value);
        m_model->SetReadOnly(ItemMessage, !value.toBool());
        m_model->SetReadOnly(ItemTimeout, !value.toBool());
        break;
    case ItemMinimumVersion:
    case ItemMaximumVersion:
        if (!ApplyVersionPart(id, text))
            return;
        break;
    case ItemExtraSpace: {
        const std::optional<double> kilobytes = app::ParseExtraSpaceKb(ToU16(text));
        if (!kilobytes) {
            ShowLater(ToQString(app::ExtraSpaceMessage()), qtkit::MessageIcon::Error);
            return;
        }
        if (*kilobytes == m_model->Value(id).toDouble())
            return; // the same number written another way changes nothing
        m_model->SetValue(id, *kilobytes);
        break;
    }
    default: m_model->SetValue(id, value); break;
    }
    WriteBack(id);
}

std::optional<QString> CPropertiesView::RefusalOf(int id, const QString& text) const
{
    if (id == ItemPackageFile) {
        if (const std::optional<unsigned> problem = app::PackageFileNameProblem(ToU16(text))) {
            // Only the empty name's text names the field.
            if (*problem != res::IDS_VALUE_REQUIRED)
                return ToQString(std::u16string(res::LoadString(*problem)));
            return ToQString(res::FormatString(res::IDS_VALUE_REQUIRED, ToU16(Caption(id))));
        }
        return std::nullopt;
    }
    if (NeedsAValue(id) && platform::TrimBlanks(ToU16(text)).empty())
        return ToQString(res::FormatString(res::IDS_VALUE_REQUIRED, ToU16(Caption(id))));
    return std::nullopt;
}

// Taken from the first column of the item's row, so a message names the item just as the grid
// does.
QString CPropertiesView::Caption(int id) const
{
    return m_model->ValueIndex(id).siblingAtColumn(0).data().toString();
}

bool CPropertiesView::ApplyVersionPart(int id, const QString& text)
{
    const QString part = text.trimmed();
    if (!app::IsAcceptedVersionPart(ToU16(part))) {
        ShowLater(LoadText(res::IDS_VERSION_NUMBER_FORM), qtkit::MessageIcon::Error);
        return false;
    }
    std::u16string minimum = ToU16(id == ItemMinimumVersion ? part : m_model->Value(ItemMinimumVersion).toString());
    std::u16string maximum = ToU16(id == ItemMaximumVersion ? part : m_model->Value(ItemMaximumVersion).toString());
    app::KeepVersionOrder(minimum, maximum,
                          id == ItemMinimumVersion ? app::VersionPart::Minimum : app::VersionPart::Maximum);
    m_model->SetValue(ItemMinimumVersion, ToQString(minimum));
    m_model->SetValue(ItemMaximumVersion, ToQString(maximum));
    m_model->SetValue(ItemOsVersions, ToQString(app::JoinVersionRange(minimum, maximum)));
    return true;
}

void CPropertiesView::WriteBack(int edited)
{
    app::PackagePropertyValues values;
    const auto text = [this](int id) { return ToU16(m_model->Value(id).toString()); };
    values.packageFile = text(ItemPackageFile);
    values.buildDirectory = text(ItemBuildDirectory);
    values.processor = text(ItemProcessor);
    values.platform = text(ItemPlatform);
    values.osVersions = text(ItemOsVersions);
    values.versionString = text(ItemVersionString);
    values.comment = text(ItemComment);
    values.vendor = text(ItemVendor);
    values.checkDeviceMemory = m_model->Value(ItemCheckDeviceMemory).toBool();
    values.extraSpaceKb = m_model->Value(ItemExtraSpace).toDouble();
    values.prompt = m_model->Value(ItemPrompt).toBool();
    values.timeout = m_model->Value(ItemTimeout).toLongLong();
    values.message = text(ItemMessage);

    // The properties only: the document takes nothing else from it.
    model::CProject project;
    project.CopyPropertiesFrom(m_document.Project());
    if (app::WritePackageProperties(values, project)) {
        m_model->SetValue(ItemTimeout, qlonglong{values.timeout});
        ShowLater(ToQString(app::PromptTimeoutRangeMessage()), qtkit::MessageIcon::Information);
    }
    m_writingBack = true;
    m_document.SetProperties(project, ToU16(Caption(edited)));
    m_writingBack = false;
}

void CPropertiesView::ShowDescription(const QModelIndex& current)
{
    // With no current item there is nothing to describe, and the text of the previous one must not
    // stay.
    if (!current.isValid()) {
        m_description->clear();
        return;
    }
    // The current cell may be in either column, so the caption is fetched from the first one.
    const QString caption = current.siblingAtColumn(0).data().toString();
    const QString description = current.data(CPropertyGridModel::DescriptionRole).toString();
    // Both texts are escaped because the label reads rich text: a less-than sign in a description
    // would otherwise start a tag and swallow the words after it.
    m_description->setText(QStringLiteral("<b>") + caption.toHtmlEscaped() + QStringLiteral("</b><br>") +
                           description.toHtmlEscaped());
}

// The text and the icon are captured by value, since the caller's strings are gone when the queued
// call runs. With the view as context object, a call still waiting when the view is destroyed is
// dropped.
void CPropertiesView::ShowLater(const QString& text, qtkit::MessageIcon icon)
{
    // The message waits until the commit is over: a message box taking the
    // focus from an open editor would make the grid commit that editor again.
    QMetaObject::invokeMethod(
        this, [this, text, icon] { qtkit::ShowMessage(this, text, icon); }, Qt::QueuedConnection);
}

} // namespace views
