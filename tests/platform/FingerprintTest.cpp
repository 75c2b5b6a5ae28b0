// A file's fingerprint, read a piece at a time, is the fingerprint of its
// bytes, at the edges of the pieces as well.

#include "platform/Fingerprint.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(Fingerprint, AFileReadInPiecesGivesTheFingerprintOfItsBytes)
{
    const auto folder = testsupport::MakeTempFolder("fingerprint");
    for (const std::size_t size : {0, 1, 65535, 65536, 65537, 200'000}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 131 % 251);
        const auto file = folder / ("f" + std::to_string(size));
        testsupport::WriteFile(file, bytes);
        EXPECT_EQ(FingerprintOfFile(file), FingerprintOf(bytes)) << size;
    }
    EXPECT_NE(FingerprintOf("a"), FingerprintOf("b"));
    EXPECT_EQ(FingerprintOfFile(folder / "missing"), std::nullopt);
    EXPECT_EQ(FingerprintOfFile(folder), std::nullopt); // a folder is no file
}
