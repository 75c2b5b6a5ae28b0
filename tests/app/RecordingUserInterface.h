#pragma once
// A user interface for document tests: answers every question with what the
// test put in, and records what the document showed and asked.

#include "app/OutputSink.h"
#include "app/UserInterface.h"

#include <string>
#include <vector>

namespace testsupport {

class FixedAttributes final : public app::IFileAttributes {
public:
    FixedAttributes(std::u16string destination, std::uint32_t flags, bool autoExecute)
        : m_destination(std::move(destination)), m_flags(flags), m_autoExecute(autoExecute)
    {
    }
    bool IsAutoExecute() const override { return m_autoExecute; }
    std::uint32_t GetFlags() const override { return m_flags; }
    std::u16string GetDestination() const override { return m_destination; }

private:
    std::u16string m_destination;
    std::uint32_t m_flags;
    bool m_autoExecute;
};

class RecordingUserInterface final : public app::IUserInterface {
public:
    // Answers.
    bool visible = true;
    std::vector<std::u16string> files;
    std::optional<std::u16string> folder;
    std::optional<FixedAttributes> attributes;
    std::optional<app::ScriptChoice> script;
    std::vector<app::TreeSelection> selection;

    // Records.
    std::vector<std::u16string> messages;
    int attributeDialogs = 0;
    std::vector<model::CProject::Position> openedViews;
    std::vector<model::CProject::Position> closedViews;

    bool IsMainWindowVisible() const override { return visible; }
    void ShowMessage(std::u16string_view text) override { messages.emplace_back(text); }
    std::vector<std::u16string> ChooseFiles(std::u16string_view, std::u16string_view) override { return files; }
    std::optional<std::u16string> ChooseFolder(std::u16string_view) override { return folder; }
    std::unique_ptr<app::IFileAttributes> AskFileAttributes(app::AttributesDialog,
                                                            const std::vector<std::u16string>&) override
    {
        ++attributeDialogs;
        if (!attributes)
            return nullptr;
        return std::make_unique<FixedAttributes>(*attributes);
    }
    std::optional<app::ScriptChoice> AskScript(bool, std::uint8_t) override { return script; }
    void OpenEntryView(model::CProject::Position position) override { openedViews.push_back(position); }
    void CloseEntryView(model::CProject::Position position) override { closedViews.push_back(position); }
    void CommitEntryViews() override {}
    void CommitPropertiesEdit() override {}
    std::vector<app::TreeSelection> SelectedEntries() const override { return selection; }
};

class RecordingOutput final : public app::IOutputSink {
public:
    std::u16string text;
    void Append(std::u16string_view more) override { text += more; }
    void Clear() override { text.clear(); }
};

} // namespace testsupport
