#pragma once
// Import Package as Project: the unpacking of a package into a project runs
// on a thread of its own, one at a time, and its result comes back to the
// user-interface thread, where the window opens the project.

#include "app/PackageImport.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QThread;

namespace views {

class CPackageImporter final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const app::PackageImport&)>;

    explicit CPackageImporter(QObject* parent);
    // Waits for a running import: it cannot be stopped halfway, and the
    // program's end is the only time this happens.
    ~CPackageImporter() override;

    bool IsRunning() const { return m_worker != nullptr; }
    // Starts making `package` into a project in `folder`; `done` follows on
    // this object's thread. Ignored while an import runs.
    void Start(const QString& package, const QString& folder, std::uint8_t scrambleKey, Done done);

Q_SIGNALS:
    void RunningChanged();

private:
    QThread* m_worker = nullptr;
};

} // namespace views
