#include "views/package/PackageWindow.h"

#include "model/Project.h"
#include "platform/Path.h"
#include "qtkit/BuddyLabel.h"
#include "qtkit/HelpTopic.h"
#include "qtkit/Prompts.h"
#include "qtkit/QtText.h"
#include "res/StringTable.h"
#include "settings/SettingsStore.h"
#include "views/package/PackageFileModel.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace views {

using qtkit::LoadText;
using qtkit::ToQString;

namespace {

constexpr std::u16string_view kHelpTopic = u"packageview";

std::filesystem::path FsPath(const QString& path)
{
    return platform::ToFsPath(path.toStdU16String());
}

QString Number(std::uint64_t value)
{
    return QString::number(value);
}

QString Bytes(std::uint64_t value)
{
    return ToQString(res::FormatString(res::IDS_PKG_BYTES, Number(value).toStdU16String()));
}

QString YesNo(bool yes)
{
    return LoadText(yes ? res::IDS_PKG_YES : res::IDS_PKG_NO);
}

QString WithCode(std::u16string_view text, unsigned code)
{
    return ToQString(res::FormatString(res::IDS_PKG_WITH_CODE, std::u16string(text), Number(code).toStdU16String()));
}

// "The package is damaged at byte 120 (chunk 3): ..." and the like.
QString FaultText(const app::PackageFault& fault, unsigned plainId, unsigned chunkId)
{
    const std::u16string offset = Number(fault.fileOffset).toStdU16String();
    if (fault.chunk)
        return ToQString(
            res::FormatString(res::RuntimeId(chunkId), offset, Number(*fault.chunk).toStdU16String(), fault.message));
    return ToQString(res::FormatString(res::RuntimeId(plainId), offset, fault.message));
}

} // namespace

CPackageWindow::CPackageWindow(const QString& path, std::uint8_t scrambleKey, QWidget* parent)
    : QMainWindow(parent, Qt::Window), m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath())),
      m_scrambleKey(scrambleKey)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("PackageWindow"));
    setWindowTitle(
        ToQString(res::FormatString(res::IDS_PKG_WINDOW_TITLE, QDir::toNativeSeparators(m_path).toStdU16String())));

    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    m_status = new QLabel(centre);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText); // a message may carry a name from the package
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_status->setAccessibleName(LoadText(res::IDS_PKG_STATUS));
    layout->addWidget(m_status);

    m_tabs = new QTabWidget(centre);
    m_tabs->setAccessibleName(LoadText(res::IDS_PKG_TABS));
    m_information = new QTreeWidget(m_tabs);
    m_information->setColumnCount(2);
    m_information->setHeaderLabels({LoadText(res::IDS_PKG_INFO_PROPERTY), LoadText(res::IDS_PKG_INFO_VALUE)});
    m_information->setRootIsDecorated(false);
    m_information->setAccessibleName(LoadText(res::IDS_PKG_INFO_LIST));
    m_tabs->addTab(m_information, LoadText(res::IDS_PKG_TAB_INFO));
    m_tabs->addTab(CreateFilesPage(), LoadText(res::IDS_PKG_TAB_FILES));
    m_installScript = CreateScriptPage(res::IDS_PKG_INSTALL_SCRIPT);
    m_tabs->addTab(m_installScript, LoadText(res::IDS_PKG_TAB_INSTALL));
    m_uninstallScript = CreateScriptPage(res::IDS_PKG_UNINSTALL_SCRIPT);
    m_tabs->addTab(m_uninstallScript, LoadText(res::IDS_PKG_TAB_UNINSTALL));
    m_comparison = CreateScriptPage(res::IDS_PKG_COMPARISON);
    m_comparison->setPlainText(LoadText(res::IDS_PKG_COMPARISON_NONE));
    m_tabs->addTab(m_comparison, LoadText(res::IDS_PKG_TAB_COMPARISON));
    layout->addWidget(m_tabs, 1);
    setCentralWidget(centre);

    CreateActions();
    resize(900, 600);
    UpdateActions();
}

CPackageWindow::~CPackageWindow()
{
    // Only when the program ends with a task still running: it cannot be
    // stopped halfway, and it must not outlive what it reports to.
    if (m_worker != nullptr) {
        m_worker->disconnect(this);
        m_worker->wait();
        delete m_worker;
    }
}

void CPackageWindow::CreateActions()
{
    m_verify = new QAction(LoadText(res::IDS_PKG_VERIFY), this);
    m_extractSelected = new QAction(LoadText(res::IDS_PKG_EXTRACT_SELECTED), this);
    m_extractAll = new QAction(LoadText(res::IDS_PKG_EXTRACT_ALL), this);
    m_compare = new QAction(LoadText(res::IDS_PKG_COMPARE), this);
    auto* close = new QAction(LoadText(res::IDS_PKG_CLOSE), this);
    close->setShortcut(QKeySequence::Close);
    connect(m_verify, &QAction::triggered, this, &CPackageWindow::Verify);
    connect(m_extractSelected, &QAction::triggered, this, &CPackageWindow::ExtractSelected);
    connect(m_extractAll, &QAction::triggered, this, &CPackageWindow::ExtractAll);
    connect(m_compare, &QAction::triggered, this, &CPackageWindow::ChooseAndCompare);
    connect(close, &QAction::triggered, this, &QWidget::close);
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [] { qtkit::OpenHelpTopic(kHelpTopic); });
    addAction(help);

    QMenu* menu = menuBar()->addMenu(LoadText(res::IDS_PKG_MENU));
    menu->addAction(m_verify);
    menu->addSeparator();
    menu->addAction(m_extractSelected);
    menu->addAction(m_extractAll);
    menu->addSeparator();
    menu->addAction(m_compare);
    menu->addSeparator();
    menu->addAction(close);

    QToolBar* bar = addToolBar(LoadText(res::IDS_PKG_TOOLBAR));
    bar->setObjectName(QStringLiteral("PackageToolBar"));
    bar->setAccessibleName(LoadText(res::IDS_PKG_TOOLBAR));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(m_verify);
    bar->addAction(m_extractSelected);
    bar->addAction(m_extractAll);
    bar->addAction(m_compare);
    // The context menu key, or a right click, on the file list.
    m_fileList->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_fileList->addAction(m_extractSelected);
    m_fileList->addAction(m_extractAll);
}

QWidget* CPackageWindow::CreateFilesPage()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    auto* filterRow = new QHBoxLayout;
    m_filter = new QLineEdit(page);
    m_filter->setClearButtonEnabled(true);
    filterRow->addWidget(qtkit::BuddyLabel(LoadText(res::IDS_PKG_FILTER_LABEL), m_filter, page));
    filterRow->addWidget(m_filter, 1);
    layout->addLayout(filterRow);

    m_files = new CPackageFileModel(this);
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_files);
    m_sorted->setSortRole(CPackageFileModel::SortRole);
    m_sorted->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_sorted->setFilterKeyColumn(-1); // a path, a copy rule or a flag
    connect(m_filter, &QLineEdit::textChanged, m_sorted, &QSortFilterProxyModel::setFilterFixedString);

    m_fileList = new QTableView(page);
    m_fileList->setModel(m_sorted);
    m_fileList->setAccessibleName(LoadText(res::IDS_PKG_FILE_LIST));
    m_fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fileList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fileList->setTabKeyNavigation(false);
    m_fileList->verticalHeader()->hide();
    m_fileList->horizontalHeader()->setStretchLastSection(true);
    // Package order until a column is chosen.
    m_fileList->horizontalHeader()->setSortIndicator(CPackageFileModel::Order, Qt::AscendingOrder);
    m_fileList->setSortingEnabled(true);
    connect(m_fileList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CPackageWindow::UpdateActions);
    layout->addWidget(m_fileList, 1);
    return page;
}

QPlainTextEdit* CPackageWindow::CreateScriptPage(unsigned nameId)
{
    auto* view = new QPlainTextEdit(m_tabs);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setAccessibleName(LoadText(nameId));
    return view;
}

void CPackageWindow::UpdateActions()
{
    const bool idle = !IsBusy();
    const bool hasFiles = m_files->rowCount() > 0;
    m_verify->setEnabled(idle);
    m_compare->setEnabled(idle);
    m_extractAll->setEnabled(idle && hasFiles);
    m_extractSelected->setEnabled(idle && m_fileList->selectionModel()->hasSelection());
}

QString CPackageWindow::StatusText() const
{
    return m_status->text();
}

void CPackageWindow::SetStatus(const QString& text)
{
    m_status->setText(text);
}

template <typename Result>
void CPackageWindow::RunInBackground(std::function<Result()> work, std::function<void(const Result&)> done)
{
    if (IsBusy())
        return;
    auto result = std::make_shared<Result>();
    m_worker = QThread::create([work = std::move(work), result] { *result = work(); });
    // Delivered on this window's thread once the work has ended.
    connect(m_worker, &QThread::finished, this, [this, result, done = std::move(done)] {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
        if (m_closeWhenDone) {
            deleteLater();
            return;
        }
        done(*result);
        UpdateActions();
    });
    m_worker->start();
    UpdateActions();
}

void CPackageWindow::Load()
{
    SetStatus(LoadText(res::IDS_PKG_READING));
    const std::filesystem::path package = FsPath(m_path);
    const std::uint8_t key = m_scrambleKey;
    RunInBackground<app::PackageContents>([package, key] { return app::ReadPackageContents(package, key); },
                                          [this](const app::PackageContents& contents) { ShowContents(contents); });
}

void CPackageWindow::ShowContents(const app::PackageContents& contents)
{
    ShowInformation(contents);
    m_files->SetFiles(contents.files);
    m_fileList->resizeColumnsToContents();
    ShowScript(*m_installScript, contents.installScript);
    ShowScript(*m_uninstallScript, contents.uninstallScript);
    if (contents.damage)
        SetStatus(FaultText(*contents.damage, res::IDS_PKG_DAMAGED, res::IDS_PKG_DAMAGED_CHUNK));
    else
        SetStatus(ToQString(res::FormatString(res::IDS_PKG_READ_OK, static_cast<unsigned>(contents.files.size()),
                                              static_cast<unsigned>(contents.chunks))));
    Q_EMIT ContentsShown();
}

void CPackageWindow::ShowInformation(const app::PackageContents& contents)
{
    m_information->clear();
    auto row = [this](unsigned labelId, const QString& value) {
        new QTreeWidgetItem(m_information, {LoadText(labelId), value});
    };
    if (!contents.headerRead)
        return;
    const packager::PACKAGEINFO& info = contents.info;
    const packager::pcg::PREFIX& prefix = contents.prefix;
    row(res::IDS_PKG_INFO_NAME, ToQString(info.Name));
    row(res::IDS_PKG_INFO_VERSION, ToQString(info.VersionStr));
    row(res::IDS_PKG_INFO_WRAP_COUNTER, Number(info.WrapVersion));
    row(res::IDS_PKG_INFO_BUILD_COUNTER, Number(info.BuildVersion));
    row(res::IDS_PKG_INFO_COMMENT, ToQString(info.Comment));
    row(res::IDS_PKG_INFO_VENDOR, ToQString(info.Vendor));
    row(res::IDS_PKG_INFO_PROCESSOR, WithCode(info.Processor, info.ProcessorType));
    row(res::IDS_PKG_INFO_PLATFORM, WithCode(info.Platform, info.PlatformType));
    row(res::IDS_PKG_INFO_OS_VERSIONS, ToQString(info.OsVersions));
    const bool memoryCheck = (info.Type & model::PACKAGE_TYPE_NO_MEMORY_CHECK) == 0;
    const std::u16string type = QStringLiteral("%1").arg(info.Type, 4, 16, QLatin1Char('0')).toStdU16String();
    row(res::IDS_PKG_INFO_TYPE, ToQString(memoryCheck ? res::FormatString(res::IDS_PKG_MEMORY_CHECKED, type)
                                                      : res::FormatString(res::IDS_PKG_MEMORY_UNCHECKED, type)));
    row(res::IDS_PKG_INFO_FILE_SIZE, Bytes(info.FileSize));
    row(res::IDS_PKG_INFO_EXTRA_SIZE, Bytes(info.ExtraSize));
    row(res::IDS_PKG_INFO_PACKAGE_SIZE, Bytes(info.PackageSize));
    row(res::IDS_PKG_INFO_PROMPT, YesNo(info.Prompt != 0));
    row(res::IDS_PKG_INFO_PROMPT_MESSAGE, ToQString(info.PromptMsg));
    row(res::IDS_PKG_INFO_PROMPT_TIMEOUT,
        ToQString(res::FormatString(res::IDS_PKG_SECONDS, Number(info.PromptTimeout).toStdU16String())));
    row(res::IDS_PKG_INFO_SIZE_WIDTH,
        prefix.SizeWidth == 1
            ? LoadText(res::IDS_PKG_SIZE_16)
            : ToQString(res::FormatString(res::IDS_PKG_SIZE_32, Number(prefix.SizeWidth).toStdU16String())));
    row(res::IDS_PKG_INFO_COMPRESSED, YesNo((prefix.Options & packager::pcg::OPT_COMPRESS) != 0));
    row(res::IDS_PKG_INFO_SCRAMBLED, YesNo((prefix.Options & packager::pcg::OPT_SCRAMBLE) != 0));
    row(res::IDS_PKG_INFO_HEADER_LENGTH, Bytes(prefix.HeaderLength));
    m_information->resizeColumnToContents(0);
}

void CPackageWindow::ShowScript(QPlainTextEdit& view, const app::PackageScript& script)
{
    if (!script.present) {
        view.setPlainText(LoadText(res::IDS_PKG_SCRIPT_ABSENT));
        return;
    }
    QString text = ToQString(script.text);
    if (script.truncated)
        text += u'\n' + ToQString(res::FormatString(res::IDS_PKG_SCRIPT_TRUNCATED,
                                                    Number(app::kShownScriptBytes).toStdU16String()));
    view.setPlainText(text);
}

void CPackageWindow::Verify()
{
    SetStatus(LoadText(res::IDS_PKG_VERIFYING));
    const std::filesystem::path package = FsPath(m_path);
    const std::uint8_t key = m_scrambleKey;
    RunInBackground<app::PackageVerification>(
        [package, key] { return app::VerifyPackage(package, key); },
        [this](const app::PackageVerification& verification) { ShowVerification(verification); });
}

void CPackageWindow::ShowVerification(const app::PackageVerification& verification)
{
    if (verification.fault)
        SetStatus(FaultText(*verification.fault, res::IDS_PKG_VERIFY_FAULT, res::IDS_PKG_VERIFY_FAULT_CHUNK));
    else
        SetStatus(ToQString(res::FormatString(res::IDS_PKG_VERIFY_OK, static_cast<unsigned>(verification.files),
                                              static_cast<unsigned>(verification.chunks),
                                              Number(verification.dataArea).toStdU16String())));
    Q_EMIT VerifyFinished();
}

void CPackageWindow::ExtractSelected()
{
    std::set<int> entries;
    for (const QModelIndex& index : m_fileList->selectionModel()->selectedRows())
        entries.insert(index.data(CPackageFileModel::EntryRole).toInt());
    if (!entries.empty())
        Extract(std::vector<int>(entries.begin(), entries.end()));
}

void CPackageWindow::ExtractAll()
{
    Extract({});
}

void CPackageWindow::Extract(std::vector<int> entries)
{
    if (IsBusy())
        return;
    const QString folder =
        qtkit::ChooseFolder(this, LoadText(res::IDS_PKG_EXTRACT_TITLE), QFileInfo(m_path).absolutePath());
    if (folder.isEmpty())
        return;
    SetStatus(LoadText(res::IDS_PKG_EXTRACTING));
    app::PackageExtraction request{FsPath(m_path), FsPath(folder), std::move(entries)};
    const std::uint8_t key = m_scrambleKey;
    RunInBackground<app::ExtractionOutcome>(
        [request = std::move(request), key] { return app::ExtractPackage(request, key); },
        [this, folder](const app::ExtractionOutcome& outcome) { ShowExtraction(outcome, folder); });
}

void CPackageWindow::ShowExtraction(const app::ExtractionOutcome& outcome, const QString& folder)
{
    if (outcome.result != packager::PKG_OK)
        SetStatus(ToQString(res::FormatString(res::IDS_PKG_EXTRACT_FAILED, outcome.error)));
    else
        SetStatus(ToQString(res::FormatString(res::IDS_PKG_EXTRACT_DONE, static_cast<unsigned>(outcome.extracted),
                                              static_cast<unsigned>(outcome.skipped),
                                              QDir::toNativeSeparators(folder).toStdU16String())));
    Q_EMIT ExtractFinished();
}

void CPackageWindow::ChooseAndCompare()
{
    if (IsBusy())
        return;
    const std::u16string filter = std::u16string(res::LoadString(res::IDS_PKG_PACKAGE_FILTER)) +
                                  std::u16string(res::LoadString(res::IDS_FILTER_ALL_FILES));
    const QString other = qtkit::ChooseOpenFile(this, LoadText(res::IDS_PKG_COMPARE_TITLE), qtkit::QtFileFilter(filter),
                                                QFileInfo(m_path).absolutePath());
    if (!other.isEmpty())
        CompareWith(other);
}

void CPackageWindow::CompareWith(const QString& other)
{
    if (IsBusy())
        return;
    const QString shown = QDir::toNativeSeparators(other);
    SetStatus(ToQString(res::FormatString(res::IDS_PKG_COMPARING, shown.toStdU16String())));
    const std::filesystem::path before = FsPath(m_path);
    const std::filesystem::path after = FsPath(other);
    const std::uint8_t key = m_scrambleKey;
    RunInBackground<app::PackageComparison>(
        [before, after, key] { return app::ComparePackages(before, after, key); },
        [this, shown](const app::PackageComparison& comparison) { ShowComparison(comparison, shown); });
}

void CPackageWindow::ShowComparison(const app::PackageComparison& comparison, const QString& other)
{
    if (!comparison.read) {
        SetStatus(ToQString(res::FormatString(res::IDS_PKG_COMPARE_UNREADABLE, comparison.unreadable)));
        m_comparison->setPlainText(ToQString(comparison.unreadable));
    } else {
        if (comparison.differences == 0)
            SetStatus(ToQString(res::FormatString(res::IDS_PKG_COMPARE_SAME, other.toStdU16String())));
        else
            SetStatus(
                ToQString(res::FormatString(res::IDS_PKG_COMPARE_DIFFERENT,
                                            static_cast<unsigned>(comparison.differences), other.toStdU16String())));
        m_comparison->setPlainText(ToQString(comparison.findings));
    }
    Q_EMIT CompareFinished();
}

void CPackageWindow::closeEvent(QCloseEvent* event)
{
    // A running task cannot be stopped halfway: the window goes now and is
    // deleted when the task ends, so closing never waits for it.
    if (IsBusy()) {
        m_closeWhenDone = true;
        setAttribute(Qt::WA_DeleteOnClose, false);
    }
    QMainWindow::closeEvent(event);
}

bool IsPackagePath(const QString& path)
{
    return path.endsWith(LoadText(res::IDS_PKG_EXTENSION), Qt::CaseInsensitive);
}

CPackageWindow* OpenPackageWindow(QWidget& owner, const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo(absolute).isFile()) {
        qtkit::ShowMessage(&owner,
                           ToQString(res::FormatString(res::IDS_PKG_OPEN_MISSING,
                                                       QDir::toNativeSeparators(absolute).toStdU16String())),
                           qtkit::MessageIcon::Error);
        return nullptr;
    }
    for (CPackageWindow* open : owner.findChildren<CPackageWindow*>(Qt::FindDirectChildrenOnly)) {
        if (open->PackagePath() == absolute && !open->isHidden()) {
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* window = new CPackageWindow(absolute, settings::Get<settings::Key::ScrambleKey>(), &owner);
    window->show();
    window->Load();
    return window;
}

} // namespace views
