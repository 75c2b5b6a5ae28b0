#include "CommandLine.h"

#include "platform/Text.h"

namespace app {

namespace {

bool IsBatchSwitch(std::u16string_view token)
{
    return platform::EqualsNoCase(token, u"-b");
}

// Splits the line into tokens; false for an unclosed quote.
bool Tokenize(std::u16string_view line, CommandLine& result)
{
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == u' ') {
            ++i;
            continue;
        }
        std::u16string token;
        if (line[i] == u'"') {
            const std::size_t close = line.find(u'"', i + 1);
            if (close == std::u16string_view::npos)
                return false;
            token = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const std::size_t space = line.find(u' ', i);
            const std::size_t end = space == std::u16string_view::npos ? line.size() : space;
            token = line.substr(i, end - i);
            i = end;
        }
        if (token.empty())
            continue;
        if (token.front() == u'-')
            result.optionSeen = true;
        result.tokens.push_back(std::move(token));
    }
    return true;
}

// The MFC-style shell requests that a Windows shell sends: "/p file" prints,
// "/pt file printer driver port" prints to a given printer.
bool IsPrintRequest(const std::vector<std::u16string>& tokens)
{
    return tokens.size() >= 2 &&
           (platform::EqualsNoCase(tokens[0], u"/p") || platform::EqualsNoCase(tokens[0], u"/pt"));
}

} // namespace

CommandLine ParseCommandLine(std::u16string_view line)
{
    CommandLine result;
    if (!Tokenize(line, result))
        return result;

    for (std::size_t i = 0; i < result.tokens.size(); ++i) {
        const auto& token = result.tokens[i];
        if (IsBatchSwitch(token) && !result.batch && i + 1 < result.tokens.size()) {
            result.batch = true;
            result.batchProjectPath = result.tokens[++i];
            continue;
        }
        // A second "-b", a "-b" without a path or any other token.
        result.batch = false;
        result.batchProjectPath.clear();
        return result;
    }
    result.accepted = true;
    return result;
}

StartupPlan PlanStartup(std::u16string_view line)
{
    const CommandLine commandLine = ParseCommandLine(line);
    StartupPlan plan;
    if (commandLine.accepted && commandLine.batch) {
        plan.action = StartupPlan::Action::Batch;
        plan.path = commandLine.batchProjectPath;
        return plan;
    }
    if (commandLine.optionSeen) {
        plan.action = StartupPlan::Action::Exit;
        return plan;
    }
    // No "-" token: the framework's own reading of the line. The tokenizer
    // may have rejected it for an unclosed quote; read it again leniently.
    CommandLine lenient;
    if (!Tokenize(line, lenient)) {
        std::u16string closed(line);
        closed += u'"';
        lenient = CommandLine{};
        Tokenize(closed, lenient);
    }
    if (IsPrintRequest(lenient.tokens)) {
        plan.action = StartupPlan::Action::PrintThenOpen;
        plan.path = lenient.tokens[1];
    } else if (!lenient.tokens.empty()) {
        plan.action = StartupPlan::Action::Open;
        plan.path = lenient.tokens.front();
    }
    return plan;
}

std::u16string JoinArguments(int argc, const char* const* argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        const std::u16string argument = platform::FromUtf8(argv[i]);
        if (!line.empty())
            line += u' ';
        const bool needsQuotes = argument.empty() || argument.find(u' ') != std::u16string::npos;
        if (needsQuotes && argument.find(u'"') == std::u16string::npos)
            line += u'"' + argument + u'"';
        else
            line += argument;
    }
    return line;
}

} // namespace app
