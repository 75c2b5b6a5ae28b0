#include "views/package/PackageImporter.h"

#include "platform/Path.h"

#include <QThread>

#include <memory>

namespace views {

CPackageImporter::CPackageImporter(QObject* parent) : QObject(parent) {}

CPackageImporter::~CPackageImporter()
{
    if (m_worker != nullptr) {
        m_worker->disconnect(this);
        m_worker->wait();
        delete m_worker;
    }
}

void CPackageImporter::Start(const QString& package, const QString& folder, std::uint8_t scrambleKey, Done done)
{
    if (IsRunning())
        return;
    auto result = std::make_shared<app::PackageImport>();
    const std::filesystem::path packagePath = platform::ToFsPath(package.toStdU16String());
    const std::filesystem::path folderPath = platform::ToFsPath(folder.toStdU16String());
    m_worker = QThread::create([packagePath, folderPath, scrambleKey, result] {
        *result = app::ImportPackageAsProject(packagePath, folderPath, scrambleKey);
    });
    // Delivered on this object's thread once the work has ended.
    connect(m_worker, &QThread::finished, this, [this, result, done = std::move(done)] {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
        Q_EMIT RunningChanged();
        done(*result);
    });
    m_worker->start();
    Q_EMIT RunningChanged();
}

} // namespace views
