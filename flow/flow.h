// The main flow: start-up, the key loop and shut-down.
#pragma once

#include "browser/browser_record.h"
#include "platform/dosfs/dos_view.h"
#include "selection/selection.h"

// The whole program; returns the exit status of a normal end.
int eggsel_main(int argc, char** argv);

// The key loop: returns when the user is done (Escape, "Q" or "q").
void run_browser(DosView& view, Browser& browser, Selection& selection);
