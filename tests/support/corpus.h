// corpus.h -- for the tests that read the module corpus (ZEPHYRINE_MODULES_DIR): whether it is there, and the skip that
// says so.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

// True when the corpus folder exists (a clone without ../shared has none).
inline bool CorpusAvailable()
{
    std::error_code error;
    return std::filesystem::is_directory(ZEPHYRINE_MODULES_DIR, error);
}

// Skips the current test, or the test whose SetUp this is, when there is no corpus.
#define SKIP_WITHOUT_CORPUS()                                                                                          \
    do {                                                                                                               \
        if (!CorpusAvailable())                                                                                        \
            GTEST_SKIP() << "no module corpus at " ZEPHYRINE_MODULES_DIR;                                              \
    } while (0)
