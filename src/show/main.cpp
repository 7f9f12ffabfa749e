// main.cpp -- the zephyrine program's entry: --help and --version answer and exit; otherwise the show plays.
#include "brix/framework.h"
#include "brix/version.h"
#include "common/safe_files.h"

#include <cstdio>
#include <cstring>

using namespace brix;

namespace {

void Usage()
{
    std::printf("usage: zephyrine\n"
                "Plays the show over the whole desktop, with its music. Escape ends it; Space ends the part\n"
                "on screen. The music \"zephyrine.mod\" and the settings \"interface.def\" are read from the\n"
                "current folder, else from the program's own folder; without music the show plays silently.\n"
                "options (the show itself takes none):\n"
                "  --version   print the version and exit\n"
                "  -h, --help  print this help and exit\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // These only answer: the show does not start, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        const bool help = !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h");
        if (help || !std::strcmp(argv[i], "--version")) {
            HoldStandardStreams();
            if (help)
                Usage();
            else
                std::printf("zephyrine (Zephyrine) %s\n", brix::Version());
            return FinishStandardOutput("zephyrine", 0);
        }
    }
    // The show on the desktop: the framework calls the show's callbacks (show.cpp) until it ends.
    brix::Run(argc, argv);
}
