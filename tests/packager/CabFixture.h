#pragma once
// Real cabinet files for the tests, made with gcab, and the setup member a
// device installer cabinet carries.

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cabfixture {

struct Member {
    std::string name;
    std::string bytes;
};

// A setup member: a 100-byte header whose fields at 0x54 (offset of the
// application name), 0x56, 0x58 and 0x5A (lengths and the provider's offset)
// describe the two NUL-terminated ANSI names that follow it.
inline std::string SetupMember(const std::string& application, const std::string& provider)
{
    std::string bytes(0x64, '\0');
    bytes.replace(0, 4, "MSCE");
    const auto put16 = [&bytes](std::size_t at, std::size_t value) {
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
    };
    const std::size_t applicationOffset = bytes.size();
    put16(0x54, applicationOffset);
    put16(0x56, application.size() + 1);
    put16(0x58, applicationOffset + application.size() + 1);
    put16(0x5A, provider.size() + 1);
    bytes += application + '\0' + provider + '\0';
    bytes += std::string(32, 'x'); // the rest of a real member
    return bytes;
}

// Makes `folder/cabName` from the members, in their order, compressed with
// MSZIP when `compress` is set.
inline std::filesystem::path MakeCab(const std::filesystem::path& folder, const std::string& cabName,
                                     const std::vector<Member>& members, bool compress = true)
{
    const std::filesystem::path staging = testsupport::MakeTempFolder("staging");
    std::string command = "cd '" + staging.string() + "' && '" CRATELOOM_GCAB "' -c " + (compress ? "-z " : "") + "'" +
                          (folder / cabName).string() + "'";
    for (const Member& member : members) {
        testsupport::WriteFile(staging / member.name, member.bytes);
        command += " '" + member.name + "'";
    }
    command += " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return folder / cabName;
}

inline bool HaveGcab()
{
    return std::string(CRATELOOM_GCAB).size() > 0;
}

inline std::set<std::filesystem::path> Listing(const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(entry.path());
    return names;
}

} // namespace cabfixture
