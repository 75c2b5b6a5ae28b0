#pragma once
// The "Output" pane: one read-only "Build" tab that the build appends to.

#include "app/OutputSink.h"

#include <QWidget>

#include <memory>

namespace views {

class COutputPane final : public QWidget {
    Q_OBJECT
public:
    explicit COutputPane(QWidget* parent);
    ~COutputPane() override;

    // The sink the document appends to: safe from any thread, never blocks,
    // keeps the order of the appends. Valid as long as the pane.
    app::IOutputSink& Sink();
    // The pane's text (for tests and the accessibility tree).
    QString Text() const;
    // Re-reads the "Output" appearance settings.
    void ApplyAppearance();

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace views
