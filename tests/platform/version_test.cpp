// version_test.cpp -- brix/version.h and the library agree, and carry the project's version.
#include "brix/version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, TheLibraryAndItsHeadersCarryTheProjectsVersion)
{
    const std::string expected = std::to_string(brix::VERSION_MAJOR) + "." + std::to_string(brix::VERSION_MINOR) + "." +
                                 std::to_string(brix::VERSION_PATCH);
    EXPECT_EQ(expected, BRIX_VERSION_STRING);
    EXPECT_EQ(std::string(brix::Version()), BRIX_VERSION_STRING);
    EXPECT_EQ(brix::VersionNumber(), brix::VERSION_MAJOR * 10000 + brix::VERSION_MINOR * 100 + brix::VERSION_PATCH);
    EXPECT_EQ(std::string(brix::Version()), ZEPHYRINE_PROJECT_VERSION);
}
