#pragma once
// The progress line of a batch build on a terminal: one line on standard
// error, redrawn in place (share of the source bytes packed, MB/s, time
// left) and erased at the end. It reads the build's progress from the output
// the build sends (an entry's "Adding file" text, a dot per chunk), so it
// needs nothing from the build but that output.
//
// When the output itself goes to a terminal too, its lines are passed on
// whole, each one above the progress line, so the two never share a line.

#include "app/OutputSink.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace model {
class CProject;
}

namespace app {

class CTerminalProgress final : public IOutputSink {
public:
    // `output` receives the output (may be null: nothing is passed on);
    // `terminal` is where the line is drawn; `wholeLines` holds the output
    // back to whole lines; `plain` draws without escape sequences, for a
    // terminal that knows none (TERM=dumb): the old line is blanked with spaces.
    CTerminalProgress(IOutputSink* output, std::FILE* terminal, bool wholeLines, bool plain = false);

    // The entries to be packed, in order, with their sizes on disk; a
    // relative source is found in `projectFolder`, as the build finds it.
    void Expect(const model::CProject& project, std::u16string_view projectFolder);

    void Append(std::u16string_view text) override;
    void Clear() override;
    // Passes on what output is held and erases the line.
    void Finish();

    // The line for `done` of `total` bytes after `elapsed` ("42%  12.3 MB/s  0:07 left").
    static std::string Line(std::uint64_t done, std::uint64_t total, std::chrono::duration<double> elapsed);

private:
    struct Entry {
        std::u16string announcement; // the output text that starts it
        std::uint64_t bytes = 0;
    };
    void Follow(std::u16string_view text);
    void Pass(std::u16string_view text);
    void Draw(bool force);
    void Erase();

    IOutputSink* m_output;
    std::FILE* m_terminal;
    bool m_wholeLines;
    bool m_plain;
    std::size_t m_width = 0; // of the line drawn last
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::size_t m_next = 0; // the entry whose announcement comes next
    std::uint64_t m_total = 0;
    std::uint64_t m_before = 0;  // bytes of the entries before the current one
    std::uint64_t m_current = 0; // bytes of the current entry
    std::uint64_t m_currentChunks = 0;
    std::u16string m_held; // output after its last line break
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_drawn{};
};

} // namespace app
