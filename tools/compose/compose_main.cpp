// compose_main.cpp -- the compose tool: reads the score folder and writes the show's module to the
// file named on its command line.
#include "compose.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: compose <score folder> <output.mod>\n");
        return 2;
    }
    Score score;
    std::string error;
    if (!ReadScore(argv[1], &score, &error)) {
        std::fprintf(stderr, "compose: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> module = ComposeModule(score);
    if (module.empty()) {
        std::fprintf(stderr, "compose: the score is malformed\n");
        return 1;
    }
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "compose: cannot create %s\n", argv[2]);
        return 1;
    }
    const size_t written = std::fwrite(module.data(), 1, module.size(), file);
    const int closed = std::fclose(file);
    if (written != module.size() || closed != 0) {
        std::fprintf(stderr, "compose: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
