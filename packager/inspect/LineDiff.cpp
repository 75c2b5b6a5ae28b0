#include "packager/inspect/LineDiff.h"

#include <algorithm>
#include <cstdint>

namespace packager::inspect {

namespace {

constexpr std::size_t kContext = 3;
// Beyond this many cells of the comparison table the differing middle is
// replaced whole.
constexpr std::size_t kMaxTableCells = 4'000'000;

enum class Op { KEEP, REMOVE, ADD };

struct Edit {
    Op op;
    std::size_t before; // line number in `before` (KEEP, REMOVE) or where an ADD goes
    std::size_t after;  // line number in `after` (KEEP, ADD) or where a REMOVE was
};

// The shortest edit of before[b0, b1) into after[a0, a1) by the longest
// common subsequence, or all removed then all added when the table would be
// too large.
void EditMiddle(const std::vector<std::string>& before, const std::vector<std::string>& after, std::size_t b0,
                std::size_t b1, std::size_t a0, std::size_t a1, std::vector<Edit>& edits)
{
    const std::size_t n = b1 - b0;
    const std::size_t m = a1 - a0;
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > kMaxTableCells) {
        for (std::size_t i = b0; i < b1; ++i)
            edits.push_back({Op::REMOVE, i, a0});
        for (std::size_t j = a0; j < a1; ++j)
            edits.push_back({Op::ADD, b1, j});
        return;
    }
    // common[i][j]: longest common subsequence of the suffixes from i and j.
    std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
    auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            common[at(i, j)] = before[b0 + i] == after[a0 + j] ? common[at(i + 1, j + 1)] + 1
                                                               : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && before[b0 + i] == after[a0 + j]) {
            edits.push_back({Op::KEEP, b0 + i, a0 + j});
            ++i;
            ++j;
        } else if (j == m || (i < n && common[at(i + 1, j)] >= common[at(i, j + 1)])) {
            edits.push_back({Op::REMOVE, b0 + i, a0 + j});
            ++i;
        } else {
            edits.push_back({Op::ADD, b0 + i, a0 + j});
            ++j;
        }
    }
}

std::vector<Edit> EditScript(const std::vector<std::string>& before, const std::vector<std::string>& after)
{
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    std::vector<Edit> edits;
    for (std::size_t i = 0; i < head; ++i)
        edits.push_back({Op::KEEP, i, i});
    EditMiddle(before, after, head, before.size() - tail, head, after.size() - tail, edits);
    for (std::size_t k = tail; k > 0; --k)
        edits.push_back({Op::KEEP, before.size() - k, after.size() - k});
    return edits;
}

// "start,count" of a hunk; an empty range names the line before it.
std::string Range(std::size_t first, std::size_t count)
{
    if (count == 0)
        return std::to_string(first) + ",0";
    if (count == 1)
        return std::to_string(first + 1);
    return std::to_string(first + 1) + "," + std::to_string(count);
}

} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool broken = end != std::string_view::npos;
        if (!broken)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (broken && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

std::string UnifiedDiff(const std::vector<std::string>& before, const std::vector<std::string>& after,
                        std::string_view beforeName, std::string_view afterName)
{
    if (before == after)
        return {};
    const std::vector<Edit> edits = EditScript(before, after);
    std::string out = "--- " + std::string(beforeName) + "\n+++ " + std::string(afterName) + "\n";
    std::size_t k = 0;
    while (k < edits.size()) {
        if (edits[k].op == Op::KEEP) {
            ++k;
            continue;
        }
        // A hunk: the changes from here, joined while fewer than two contexts
        // of kept lines lie between them.
        const std::size_t start = k >= kContext ? k - kContext : 0;
        std::size_t end = k;
        std::size_t kept = 0;
        for (std::size_t scan = k; scan < edits.size(); ++scan) {
            if (edits[scan].op != Op::KEEP) {
                end = scan + 1;
                kept = 0;
            } else if (++kept > 2 * kContext) {
                break;
            }
        }
        const std::size_t stop = std::min(edits.size(), end + kContext);
        std::size_t beforeCount = 0;
        std::size_t afterCount = 0;
        for (std::size_t e = start; e < stop; ++e) {
            beforeCount += edits[e].op != Op::ADD ? 1 : 0;
            afterCount += edits[e].op != Op::REMOVE ? 1 : 0;
        }
        out +=
            "@@ -" + Range(edits[start].before, beforeCount) + " +" + Range(edits[start].after, afterCount) + " @@\n";
        for (std::size_t e = start; e < stop; ++e) {
            const Edit& edit = edits[e];
            if (edit.op == Op::KEEP)
                out += " " + before[edit.before] + "\n";
            else if (edit.op == Op::REMOVE)
                out += "-" + before[edit.before] + "\n";
            else
                out += "+" + after[edit.after] + "\n";
        }
        k = stop;
    }
    return out;
}

} // namespace packager::inspect
