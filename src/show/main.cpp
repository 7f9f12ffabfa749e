// main.cpp -- the zephyrine program's entry.
#include "show/show.h"

using namespace brix;

int main(int argc, char** argv)
{
    RunShowProgram(argc, argv);
}
