/*
 * Draws a progress line on a terminal while passing build output through. Expect lists the entries
 * with their sizes; Append then matches its text against the next announcement or a chunk's dot,
 * passes it on and redraws the line from the resulting counts. Follow, Pass, Draw and Erase rely
 * on the caller holding the mutex, which one thread cannot lock twice. Finish comes last, since a
 * later Append would draw the line again.
 */
#include "BatchBuildProgress.h"

#include "app/BuildRunner.h"
#include "model/Project.h"
#include "packager/build/Packager.h"
#include "packager/format/PackageFormat.h"
#include "platform/Path.h"

#include <algorithm>
#include <filesystem>

namespace app {

namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Rounds to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60; 3725 gives
// 1:02:05.
std::string Clock(double seconds)
{
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace

CTerminalProgress::CTerminalProgress(IOutputSink* output, std::FILE* terminal, bool wholeLines, bool plain)
    : m_output(output), m_terminal(terminal), m_wholeLines(wholeLines), m_plain(plain)
{}

void CTerminalProgress::Expect(const model::CProject& project, std::u16string_view projectFolder)
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_total = 0;
    for (const auto& file : project.Files) {
        std::error_code ec;
        const auto size =
            std::filesystem::file_size(platform::ToFsPath(platform::ResolveAgainst(projectFolder, file.Src.str())), ec);
        // A source whose size cannot be read stays in the list with 0 bytes: Follow matches
        // announcements strictly in this order, and a gap would stop it there.
        Entry entry;
        entry.announcement = CBuildRunner::ProgressText(packager::PROGRESS_ENTRY, file.Src.str());
        entry.bytes = ec ? 0 : size;
        m_total += entry.bytes;
        m_entries.push_back(std::move(entry));
    }
    m_started = std::chrono::steady_clock::now();
}

std::string CTerminalProgress::Line(std::uint64_t done, std::uint64_t total, std::chrono::duration<double> elapsed)
{
    // An empty total counts as complete, which also avoids dividing by zero. For 50 MB of 100 MB
    // after 4 s the line shows 50%, 12.5 MB/s and 0:04 left.
    const double share = total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    const double seconds = elapsed.count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char text[96];
    // The first moments' rate says little about the rest: no guess before a second.
    if (rate > 0 && done < total && seconds >= 1.0)
        std::snprintf(text, sizeof text, "%3d%%  %.1f MB/s  %s left", static_cast<int>(share * 100), rate / 1e6,
                      Clock(static_cast<double>(total - done) / rate).c_str());
    else
        std::snprintf(text, sizeof text, "%3d%%  %.1f MB/s", static_cast<int>(share * 100), rate / 1e6);
    return text;
}

void CTerminalProgress::Append(std::u16string_view text)
{
    std::lock_guard lock(m_mutex);
    Follow(text);
    Pass(text);
    Draw(false);
}

void CTerminalProgress::Clear()
{
    if (m_output != nullptr)
        m_output->Clear();
}

void CTerminalProgress::Finish()
{
    std::lock_guard lock(m_mutex);
    Erase();
    if (m_output != nullptr && !m_held.empty())
        m_output->Append(m_held);
    m_held.clear();
}

// An announcement closes the entry before it, which then counts in full however many chunks it
// reported. Only the next entry is compared, so a source listed twice is matched once per listing.
// Dots before the first announcement are not counted.
void CTerminalProgress::Follow(std::u16string_view text)
{
    if (m_next < m_entries.size() && text == m_entries[m_next].announcement) {
        m_before += m_current;
        m_current = m_entries[m_next++].bytes;
        m_currentChunks = 0;
    } else if (m_next > 0 && text == CBuildRunner::ProgressText(packager::PROGRESS_CHUNK, {})) {
        ++m_currentChunks;
    }
}

void CTerminalProgress::Pass(std::u16string_view text)
{
    if (m_output == nullptr)
        return;
    if (!m_wholeLines) {
        m_output->Append(text);
        return;
    }
    // Of "one\r\ntwo", "one" and its break go out now and "two" waits for its own break or for
    // Finish.
    m_held += text;
    const std::size_t lastBreak = m_held.rfind(u'\n');
    if (lastBreak == std::u16string::npos)
        return;
    Erase();
    m_output->Append(std::u16string_view(m_held).substr(0, lastBreak + 1));
    m_held.erase(0, lastBreak + 1);
    Draw(true);
}

void CTerminalProgress::Draw(bool force)
{
    const auto now = std::chrono::steady_clock::now();
    if (!force && m_shown && now - m_drawn < kRedrawInterval)
        return;
    // The last piece of an entry may be short, hence the cap: an entry of 2.5 pieces counts as 1,
    // 2 and then 2.5 pieces.
    const std::uint64_t inEntry = std::min<std::uint64_t>(m_currentChunks * packager::pcg::PIECE_SIZE, m_current);
    const std::string line = Line(m_before + inEntry, m_total, now - m_started);
    // "\r" back to the start, the line, then the rest of the old one erased.
    if (m_plain)
        std::fprintf(m_terminal, "\r%s%s", line.c_str(),
                     std::string(m_width - std::min(m_width, line.size()), ' ').c_str());
    else
        std::fprintf(m_terminal, "\r%s\033[K", line.c_str());
    // Keeps the widest line since the last erase, so that in plain mode Erase blanks every column
    // used.
    m_width = std::max(m_width, line.size());
    std::fflush(m_terminal);
    m_shown = true;
    m_drawn = now;
}

void CTerminalProgress::Erase()
{
    if (!m_shown)
        return;
    if (m_plain)
        std::fprintf(m_terminal, "\r%s\r", std::string(m_width, ' ').c_str());
    else
        std::fputs("\r\033[K", m_terminal);
    std::fflush(m_terminal);
    m_shown = false;
    m_width = 0;
}

} // namespace app
