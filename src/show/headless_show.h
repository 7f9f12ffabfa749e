// headless_show.h -- the show on the headless backend, paced as a machine that keeps up with it.
//
// The virtual clock is moved from 20 ms mark to 20 ms mark of the show's clock. At each mark the
// main loop runs the passes that are due there: one step (after the pick and set-up passes when a
// part begins). Half-way to the next mark it runs one more pass, in which no step is due, so the
// whole back buffer is presented as on a fast machine. The music's output thread follows the
// same virtual clock, so sound and picture keep time from the first step to the last.
#pragma once

// Main-phase steps of the parts that wait for Space (0 and 2) before Space is pressed; 0 never
// presses it.
extern int HeadlessSpaceAfter;
// The mark played last (0 after start-up); ShowStep equals it while the show runs.
extern int HeadlessMark;

// The program's start-up on the headless backend (selected by the caller), without its loop, and
// the first frame: the show's data is converted and its music started. argv as main's.
void HeadlessShowStartUp(int argc = 0, char** argv = nullptr);
// The same with the arguments as one line, split at blanks (may be empty).
void HeadlessShowStartUp(char* commandLine);
// Plays the next mark. 1 while the show goes on; 0 once it has ended (AppExit has run and the
// window has been destroyed).
int HeadlessShowMark();

// Puts the headless pacing's state back to its program-start values.
void ResetHeadlessShow();
