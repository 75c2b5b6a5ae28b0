#include "CrateloomDoc.h"

#include "settings/Log.h"
#include "settings/SettingsStore.h"
#include "model/Catalogue.h"
#include "model/FileKinds.h"
#include "model/ProjectFile.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace app {

namespace fs = std::filesystem;
using model::FILELIST;

namespace {

std::atomic<CCrateloomDoc*> g_current{nullptr};

constexpr std::uint16_t kHoneywellScanner = 8;
constexpr std::uint16_t kPrinter = 9;
constexpr char16_t kDeviceSeparator = u'\\';

bool IsOptionalScript(std::uint8_t kind)
{
    return model::ScriptPresenceBit(kind) != 0;
}

// Creates a folder; false only when it neither exists nor could be made.
bool CreateFolder(const std::u16string& folder)
{
    std::error_code ec;
    const fs::path path = platform::ToFsPath(folder);
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

// Every folder below `root`, each listed after its own subfolders, and `root`
// itself last: the order in which a folder's files are added.
void CollectFoldersDepthFirst(const fs::path& root, std::vector<fs::path>& folders)
{
    std::error_code ec;
    std::vector<fs::path> children;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            children.push_back(it->path());
    for (const auto& child : children)
        CollectFoldersDepthFirst(child, folders);
    folders.push_back(root);
}

std::vector<fs::path> FilesOfFolderTree(const fs::path& root)
{
    std::vector<fs::path> folders;
    CollectFoldersDepthFirst(root, folders);
    std::vector<fs::path> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (!it->is_directory(ec))
                files.push_back(it->path());
    }
    return files;
}

// The device folder of a file below an added folder: the destination, then
// the file's folder relative to the added one, with device separators.
std::u16string DeviceFolderOf(std::u16string_view destination, const fs::path& root, const fs::path& file)
{
    std::u16string device(destination);
    if (device.empty() || device.back() != kDeviceSeparator)
        device += kDeviceSeparator;
    device += platform::FromFsPath(file.lexically_relative(root));
    std::replace(device.begin(), device.end(), u'/', kDeviceSeparator);
    return device.substr(0, device.rfind(kDeviceSeparator) + 1);
}

} // namespace

CCrateloomDoc::CCrateloomDoc(IUserInterface& ui, IOutputSink& output)
    : m_ui(ui), m_output(output), m_builder(output)
{
    RelativeSources = 1;
    g_current.store(this);
}

CCrateloomDoc::~CCrateloomDoc()
{
    StopBuild();
    CCrateloomDoc* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

CCrateloomDoc* CCrateloomDoc::Current()
{
    return g_current.load();
}

void CCrateloomDoc::AddObserver(IDocumentObserver& observer)
{
    m_observers.push_back(&observer);
}

void CCrateloomDoc::RemoveObserver(IDocumentObserver& observer)
{
    std::erase(m_observers, &observer);
}

void CCrateloomDoc::UpdateAllViews(Hint hint, const CUpdateDataFileInfo* info)
{
    const auto observers = m_observers; // a view may unregister while notified
    for (IDocumentObserver* observer : observers)
        observer->OnUpdate(hint, info);
}

void CCrateloomDoc::Message(std::u16string_view text)
{
    if (m_ui.IsMainWindowVisible())
        m_ui.ShowMessage(text);
}

// --- file -------------------------------------------------------------------

bool CCrateloomDoc::Open(const std::u16string& path)
{
    model::CProject fresh;
    model::CProject::operator=(fresh);
    RelativeSources = 1;
    model::ReadProjectFile(platform::ToFsPath(path), *this);
    if (!IsComplete()) {
        Message(res::LoadString(res::IDS_INVALID_PROJECT));
        return false;
    }
    std::error_code ec;
    m_path = platform::FromFsPath(fs::absolute(platform::ToFsPath(path), ec));
    RestoreCurrentDirectory();
    m_scriptsPresent = ScriptPresenceMask();
    m_modified = false;
    UpdateAllViews(HINT_RELOAD);
    return true;
}

bool CCrateloomDoc::SaveCommand()
{
    m_ui.CommitPropertiesEdit();
    return Save();
}

bool CCrateloomDoc::Save()
{
    m_ui.CommitEntryViews();
    const bool wasModified = m_modified;
    m_modified = false;
    const bool saved = model::WriteProjectFile(platform::ToFsPath(m_path), *this);
    if (!saved)
        m_modified = wasModified; // the changes are still only in memory
    UpdateAllViews(HINT_SAVED);
    return saved;
}

void CCrateloomDoc::Close()
{
    StopBuild();
    m_modified = false;
}

std::u16string CCrateloomDoc::ProjectFolder() const
{
    return platform::FolderOf(m_path);
}

std::u16string CCrateloomDoc::Title() const
{
    return u"Veltrac - Crateloom - " + Name.str();
}

void CCrateloomDoc::RestoreCurrentDirectory() const
{
    const std::u16string folder = ProjectFolder();
    if (folder.empty())
        return;
    std::error_code ec;
    fs::current_path(platform::ToFsPath(folder), ec);
}

// --- entries ----------------------------------------------------------------

CCrateloomDoc::Position CCrateloomDoc::AddEntry(FILELIST entry)
{
    m_modified = true;
    if (entry.Flags & model::FL_SCRIPT)
        m_scriptsPresent |= model::ScriptPresenceBit(entry.Type);
    return CProject::AddEntry(std::move(entry));
}

CCrateloomDoc::Position CCrateloomDoc::AddScriptEntry(std::u16string_view path, std::uint8_t kind)
{
    const Position position = CProject::AddScript(path, kind);
    m_modified = true;
    m_scriptsPresent |= model::ScriptPresenceBit(kind);
    const CUpdateDataFileInfo info{*position, position};
    UpdateAllViews(HINT_ENTRY_ADDED, &info);
    return position;
}

void CCrateloomDoc::RemoveEntry(Position position)
{
    m_modified = true;
    m_scriptsPresent &= static_cast<std::uint8_t>(~model::ScriptPresenceBit(position->Type));
    CProject::RemoveEntry(position);
}

void CCrateloomDoc::AddEntries(const std::vector<FILELIST>& entries, bool notify)
{
    for (const FILELIST& entry : entries) {
        // Compare the entry in the form it would be stored in: a source below
        // the project folder is kept relative.
        if (!model::IsNewEntry(*this, StoredForm(entry)))
            continue;
        const Position position = AddEntry(entry);
        if (notify) {
            const CUpdateDataFileInfo info{*position, position};
            UpdateAllViews(HINT_ENTRY_ADDED, &info);
        }
    }
}

// --- commands ---------------------------------------------------------------

bool CCrateloomDoc::IsScannerOrPrinter() const
{
    return Platform == model::PlatformDisplayName(kHoneywellScanner) ||
           Platform == model::PlatformDisplayName(kPrinter);
}

std::unique_ptr<IFileAttributes> CCrateloomDoc::ChooseAttributes(AttributesDialog dialog,
                                                                  const std::vector<std::u16string>& paths)
{
    if (IsScannerOrPrinter())
        return std::make_unique<DefaultFileAttributes>();
    return m_ui.AskFileAttributes(dialog, paths);
}

void CCrateloomDoc::AddChosenFiles(AttributesDialog dialog, std::u16string_view title, std::u16string_view filter)
{
    const std::vector<std::u16string> paths = m_ui.ChooseFiles(title, filter);
    if (paths.empty())
        return;
    const auto attributes = ChooseAttributes(dialog, paths);
    if (!attributes)
        return;

    const unsigned autoExecuteBits = settings::GetAutoExecute();
    std::vector<FILELIST> kept;
    for (const std::u16string& path : paths) {
        auto made = model::MakeFileEntry(platform::UniversalPath(path), attributes->GetDestination(),
                                         attributes->GetFlags());
        if (!made.found) {
            Message(res::FormatString(res::IDS_ERROR_OPENING_FILE, path));
            continue;
        }
        if (attributes->IsAutoExecute())
            model::ApplyAutoExecuteDefault(made.entry, true, autoExecuteBits);
        TotalFileSize += made.entry.Size;
        kept.push_back(std::move(made.entry));
    }
    AddEntries(kept, true);
    RestoreCurrentDirectory();
}

void CCrateloomDoc::OnAddFiles()
{
    AddChosenFiles(AttributesDialog::Files, res::LoadString(res::IDS_SELECT_FILES),
                   res::LoadString(res::IDS_FILTER_ALL_FILES));
}

void CCrateloomDoc::OnAddAndroidApplications()
{
    AddChosenFiles(AttributesDialog::AndroidApplications, res::LoadString(res::IDS_SELECT_FILES),
                   res::LoadString(res::IDS_FILTER_ANDROID));
}

void CCrateloomDoc::OnAddFolder()
{
    std::error_code ec;
    const auto folder = m_ui.ChooseFolder(platform::FromFsPath(fs::current_path(ec)));
    if (!folder || folder->empty())
        return;
    const auto attributes = ChooseAttributes(AttributesDialog::Folder, {*folder});
    if (!attributes)
        return;

    const unsigned autoExecuteBits = settings::GetAutoExecute();
    const fs::path root = platform::ToFsPath(platform::UniversalPath(*folder));
    const std::u16string destination = attributes->GetDestination();
    std::vector<FILELIST> kept;
    for (const fs::path& file : FilesOfFolderTree(root)) {
        const std::u16string path = platform::UniversalPath(platform::FromFsPath(file));
        auto made = model::MakeFileEntry(path, destination, attributes->GetFlags() | model::FL_AUTO_EXECUTE);
        const std::u16string deviceFolder = DeviceFolderOf(destination, root, file);
        if (!made.found || deviceFolder.size() > decltype(made.entry.DestDir)::kMaxLength) {
            // An unreadable file, or one whose device folder would not fit:
            // cutting the folder would put the file somewhere else.
            Message(res::FormatString(res::IDS_ERROR_OPENING_FILE, path));
            continue;
        }
        model::ApplyAutoExecuteDefault(made.entry, attributes->IsAutoExecute(), autoExecuteBits);
        TotalFileSize += made.entry.Size;
        made.entry.DestDir = deviceFolder;
        kept.push_back(std::move(made.entry));
    }
    AddEntries(kept, true);
}

void CCrateloomDoc::OnAddScript()
{
    const bool honeywell = Platform == model::PlatformDisplayName(kHoneywellScanner);
    const auto choice = m_ui.AskScript(honeywell, m_scriptsPresent);
    if (!choice || choice->path.empty() || choice->kind == 0)
        return;
    OpenEntryView(AddScriptEntry(choice->path, choice->kind));
}

void CCrateloomDoc::OnOpenSelectedEntry()
{
    const auto selection = m_ui.SelectedEntries();
    if (selection.empty() || selection.front().fixedItem)
        return;
    OpenEntryView(selection.front().position);
}

void CCrateloomDoc::OpenEntryView(Position position)
{
    m_ui.OpenEntryView(position);
}

void CCrateloomDoc::DeleteScriptFile(const FILELIST& entry) const
{
    // Only a script kept in the project's own "scripts" folder is ours to
    // delete; one the user chose elsewhere stays where it is.
    std::error_code ec;
    fs::path script = platform::ToFsPath(entry.Src);
    if (script.is_relative())
        script = platform::ToFsPath(ProjectFolder()) / script;
    const fs::path scriptsFolder = platform::ToFsPath(ProjectFolder()) / "scripts";
    const fs::path scriptFolder = fs::weakly_canonical(script, ec).parent_path();
    if (!ec && scriptFolder == fs::weakly_canonical(scriptsFolder, ec) && !ec)
        fs::remove(script, ec);
}

void CCrateloomDoc::OnDelete()
{
    for (const TreeSelection& item : m_ui.SelectedEntries()) {
        if (item.fixedItem)
            return; // the project root or a folder: nothing more is removed
        m_ui.CloseEntryView(item.position);
        if (IsOptionalScript(item.position->Type))
            DeleteScriptFile(*item.position);
        RemoveEntry(item.position);
    }
    UpdateAllViews(HINT_ENTRIES_REMOVED);
}

// --- new project ------------------------------------------------------------

namespace {

// Stores `value` in `field`, with the length message when it does not fit.
template <typename Field>
void StoreChecked(Field& field, std::u16string_view value, std::size_t maxLength, unsigned messageId,
                  CCrateloomDoc& document)
{
    if (value.size() > maxLength)
        document.Message(res::LoadString(messageId));
    field = value.substr(0, maxLength);
}

} // namespace

bool CCrateloomDoc::CreateFromWizard(const NewProjectValues& values)
{
    AddEntries(values.files, false);

    const std::u16string name(platform::TrimBlanks(values.name));
    const std::u16string location = platform::WithTrailingSeparator(values.location);
    m_path = location + name + u".vtp";

    Prompt = values.prompt;
    PromptTimeout = static_cast<std::uint32_t>(platform::ParseDecimal(values.promptTimeout));
    PromptMsg = values.promptMessage;
    TotalFileSize = values.totalFileSize;
    ExtraSize = static_cast<std::uint32_t>(std::clamp(values.extraSizeKilobytes * 1024.0, 0.0, 4294967295.0));
    if (!values.checkDeviceMemory)
        Type |= model::PACKAGE_TYPE_NO_MEMORY_CHECK;

    FillInformation(values);

    for (std::uint8_t kind : {model::KIND_POST_INSTALL, model::KIND_POST_UNINSTALL, model::KIND_PRE_INSTALL,
                              model::KIND_PRE_UNINSTALL})
        for (const NewProjectScript& script : values.scripts)
            if (script.kind == kind)
                AddScriptEntry(script.path, kind);

    if (!Save()) {
        Message(res::FormatString(res::IDS_ERROR_SAVING_PROJECT, m_path));
        return false;
    }
    UpdateAllViews(HINT_RELOAD);
    m_justCreated = true;
    return true;
}

void CCrateloomDoc::FillInformation(const NewProjectValues& values)
{
    StoreChecked(Name, platform::TrimBlanks(values.name), 129, res::IDS_NAME_TOO_LONG, *this);
    StoreChecked(File, values.packageFile, 129, res::IDS_FILE_TOO_LONG, *this);

    const std::u16string location = platform::WithTrailingSeparator(values.location);
    const std::u16string separator(1, platform::kNativeSeparator);
    if (location.size() > 251)
        Message(res::LoadString(res::IDS_BUILD_DIR_TOO_LONG));
    BuildDir = location + u"checked" + separator;
    if (location.size() > 253)
        Message(res::LoadString(res::IDS_WRAP_DIR_TOO_LONG));
    WrapDir = location + u"built" + separator;
    const bool buildDirMade = CreateFolder(BuildDir.str());
    const bool wrapDirMade = CreateFolder(WrapDir.str());
    if (!buildDirMade || !wrapDirMade)
        Message(res::LoadString(res::IDS_DISK_WRITE_ERROR));

    StoreChecked(CommentStr, values.comment, 259, res::IDS_COMMENT_TOO_LONG, *this);
    StoreChecked(VendorName, values.vendor, 129, res::IDS_VENDOR_TOO_LONG, *this);
    StoreChecked(VersionStr, values.version, 129, res::IDS_VERSION_TOO_LONG, *this);
    StoreChecked(Osver, values.osVersionRange, 15, res::IDS_OSVER_TOO_LONG, *this);
    StoreChecked(Platform, values.platform, 259, res::IDS_PLATFORM_TOO_LONG, *this);
    PlatformType = values.platformCode < 1 ? 0 : static_cast<std::uint16_t>(values.platformCode);
    if (values.platformCode < 1)
        Message(res::LoadString(res::IDS_BAD_PLATFORM));
    StoreChecked(Processor, values.processor, 31, res::IDS_PROCESSOR_TOO_LONG, *this);
    ProcessorType = values.processorCode < 1 ? 0 : static_cast<std::uint16_t>(values.processorCode);
    if (values.processorCode < 1)
        Message(res::LoadString(res::IDS_BAD_PROCESSOR));
}

// --- build ------------------------------------------------------------------

bool CCrateloomDoc::StartBuild(bool wrap)
{
    if (m_builder.IsRunning())
        return false;
    if (!BuildDir.empty())
        BuildDir = platform::WithTrailingSeparator(BuildDir);
    SaveCommand();
    ClearOutput();

    if (!BuildDir.empty()) {
        std::u16string folder = BuildDir.str();
        while (!folder.empty() && platform::IsSeparator(folder.back()))
            folder.pop_back();
        const std::size_t last = platform::LastSeparator(folder);
        if (last != std::u16string::npos && last > 0) {
            const std::u16string checked = folder.substr(0, last + 1) + u"checked" + folder[last];
            if (checked.size() > decltype(BuildDir)::kMaxLength) {
                AppendOutput(u"\r\n" + std::u16string(res::LoadString(res::IDS_BUILD_DIR_TOO_LONG)));
                return false;
            }
            BuildDir = checked;
        }
    }
    if (!CreateFolder(BuildDir.str()))
        Message(res::LoadString(res::IDS_DISK_WRITE_ERROR));
    // A hand-written project may name an output folder that does not exist
    // yet; make it, and let the wrap report it if that fails.
    if (wrap && !WrapDir.empty())
        CreateFolder(WrapDir.str());

    BuildRequest request;
    request.project = std::make_unique<model::CProject>(*this);
    request.wrap = wrap;
    request.projectPath = m_path;
    request.checkPackagePath = BuildDir.str() + File.str();
    request.checkFolder = BuildDir.str();
    request.scrambleKey = settings::GetScrambleKey();
    request.buildThreads = settings::GetBuildThreads();
    const std::u16string compressorName = settings::GetCompressor();
    const auto compressor = packager::ParseChunkCompressor(compressorName);
    if (!compressor)
        settings::LogError("The \"Compressor\" setting \"%s\" is none of default, smallest and zlib9; "
                           "the default is used", platform::ToUtf8(compressorName).c_str());
    request.compressor = compressor.value_or(packager::ChunkCompressor::CHUNK_DEFAULT);
    request.onSuccess = [this](std::uint32_t build, std::uint32_t wrapCount) {
        std::atomic_ref<std::uint32_t>(Build).store(build);
        std::atomic_ref<std::uint32_t>(Wrap).store(wrapCount);
    };
    return m_builder.Start(std::move(request));
}

bool CCrateloomDoc::BuildAndWait(bool wrap, unsigned timeoutMs)
{
    if (!StartBuild(wrap))
        return false;
    return m_builder.Wait(timeoutMs);
}

void CCrateloomDoc::StopBuild()
{
    m_builder.Stop();
}

} // namespace app
