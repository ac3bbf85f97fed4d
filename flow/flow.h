// The main flow: start-up, the key loop and shut-down.
#pragma once

struct Browser;
struct Selection;

// The whole program; returns the exit status of a normal end.
int eggsel_main(int argc, char** argv);

// The key loop: returns when the user is done (Escape, "Q" or "q").
void run_browser(Browser& browser, Selection& selection);
