// console.h -- modplay: single-key input and a status line on the text terminal, for command-line tools.
#pragma once

namespace modplay {

// Puts the terminal into single-key mode without echo (when stdin is a terminal); the previous
// mode comes back at ConsoleEnd, at exit and on an interrupt. From here on an interrupt (Ctrl-C)
// or a termination request is caught and reported by ConsoleInterrupted; a second one ends the
// process at once. Returns true when keys can be read.
bool ConsoleBegin();
// Whether an interrupt or termination request arrived since ConsoleBegin.
bool ConsoleInterrupted();
// The signal that interrupted (SIGINT, SIGTERM, SIGHUP, SIGQUIT), 0 while none did.
int ConsoleInterruptSignal();
void ConsoleEnd();
// The character code of the Escape key, alone or at the start of a key sequence.
constexpr int CONSOLE_ESCAPE = 27;
// The next key pressed, without waiting: a character code (CONSOLE_ESCAPE for Escape), or -1
// when none is waiting. Escape sequences of cursor and function keys are swallowed whole.
int ConsoleReadKey();
// Whether stderr is a terminal (a progress bar or status line may redraw in place).
bool ConsoleIsTerminal();

}  // namespace modplay
