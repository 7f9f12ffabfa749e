// main.cpp -- the starter program's entry: a window on the desktop, then the framework's main loop.
#include <brix/framework.h>

int main(int argc, char** argv)
{
    // The real window, display, keyboard and sound, through SDL (loaded when first needed). Run
    // never returns: it calls the five App callbacks of starter.cpp until AppFrame returns 0,
    // then ends the process with exit code 0.
    brix::Run(argc, argv);
}
