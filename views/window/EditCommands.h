#pragma once
// Cut, Copy and Paste go to the text that has the keyboard focus: the output
// pane's text first (it only copies), then whatever text field or editor
// holds the focus.

class QWidget;

namespace views {

enum class EditCommand { Cut, Copy, Paste };

class CEditCommands final {
public:
    // `outputPane` is offered every command first while the focus is in it.
    explicit CEditCommands(const QWidget* outputPane) : m_outputPane(outputPane) {}

    bool IsEnabled(EditCommand command) const;
    // False when no text took the command.
    bool Run(EditCommand command) const;

private:
    QWidget* Target() const;

    const QWidget* m_outputPane;
};

} // namespace views
