// console.cpp -- the text terminal in single-key mode, through termios, for command-line tools.
#include "console.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <termios.h>
#include <unistd.h>

namespace modplay {

namespace {

bool Active = false;       // the terminal is in single-key mode
struct termios SavedMode;  // the mode to restore
bool ExitHookInstalled = false;
volatile std::sig_atomic_t Interrupted = 0;  // interrupts caught since ConsoleBegin

void Restore()
{
    if (!Active)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedMode);
    Active = false;
}

void OnInterrupt(int signal)
{
    if (!Interrupted) {
        Interrupted = signal;
        return;
    }
    Restore();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int ReadByte()
{
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

}  // namespace

bool ConsoleBegin()
{
    // Installed here, after the sound device opened, so that these handlers replace any that the
    // sound library set up for itself.
    Interrupted = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal, OnInterrupt);
    if (!ExitHookInstalled) {
        std::atexit(Restore);
        ExitHookInstalled = true;
    }
    if (Active)
        return true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &SavedMode) != 0)
        return false;
    struct termios mode = SavedMode;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0)
        return false;
    Active = true;
    return true;
}

bool ConsoleInterrupted()
{
    return Interrupted != 0;
}

int ConsoleInterruptSignal()
{
    return Interrupted;
}

void ConsoleEnd()
{
    Restore();
}

int ConsoleReadKey()
{
    if (!Active)
        return -1;
    int c = ReadByte();
    if (c != CONSOLE_ESCAPE)
        return c;
    // A lone Escape is the key itself; Escape followed at once by more bytes is a key sequence.
    int next = ReadByte();
    if (next < 0)
        return CONSOLE_ESCAPE;
    while (ReadByte() >= 0) {
    }
    return -1;
}

bool ConsoleIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

}  // namespace modplay
