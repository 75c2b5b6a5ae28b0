#include "BatchBuild.h"

#include "app/CrateloomDoc.h"
#include "app/UserInterface.h"
#include "platform/Text.h"
#include "res/StringTable.h"

namespace app {

void CStreamOutputSink::Append(std::u16string_view text)
{
    std::string line = platform::ToUtf8(text);
    std::erase(line, '\r');
    std::fwrite(line.data(), 1, line.size(), m_stream);
    // Flushed per line, not per call: a build of many files reports a dot
    // per chunk, and a write per dot would cost more than the dot is worth.
    if (line.find('\n') != std::string::npos)
        std::fflush(m_stream);
}

int RunBatchBuild(const std::u16string& projectPath, IOutputSink& output, unsigned timeLimitMs)
{
    CSilentUserInterface silent;
    CCrateloomDoc document(silent, output);
    if (!document.Open(projectPath)) {
        // The message box is not shown in batch mode; say it on the output.
        output.Append(u"\r\n" + std::u16string(res::LoadString(res::IDS_INVALID_PROJECT)) + u" (" + projectPath +
                      u")");
        return BATCH_OPEN_FAILED;
    }
    if (!document.StartBuild(true)) {
        output.Append(u"\r\n");
        return BATCH_BUILD_FAILED;
    }
    const bool ended = document.WaitForBuild(timeLimitMs);
    // Closing stops a build still running, which ends with "Terminated by user".
    document.Close();
    output.Append(u"\r\n");
    if (!ended)
        return BATCH_TIMED_OUT;
    return document.LastBuildResult() == 0 ? BATCH_SUCCESS : BATCH_BUILD_FAILED;
}

} // namespace app
