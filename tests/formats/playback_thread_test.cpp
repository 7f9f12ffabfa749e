// playback_thread_test.cpp -- S3M, XM and IT modules load, play, stop and free while the output thread mixes.
#include "../support/mixing_rounds.h"
#include "../support/corpus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace brix;

namespace {

TEST(FormatThreads, PlayStopFreeWhileMixing)
{
    SKIP_WITHOUT_CORPUS();
    const std::string dir = ZEPHYRINE_MODULES_DIR;
    const std::vector<std::string> files = {dir + "/pingus-4.it", dir + "/credits.s3m", dir + "/zb-tnt.xm",
                                            dir + "/gd-ite.it",   dir + "/stage1.s3m",  dir + "/flobopuyo_game2.xm"};
    PlayStopFreeWhileMixing(files, 32, 4, 2);
}

}  // namespace
