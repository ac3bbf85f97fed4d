// The directory browser: the current directory, its listing and the file panel.
#pragma once

#include <string>

#include "browser/browser_record.h"
#include "platform/dosfs/dos_view.h"

// Changes the view's current directory to `path` and lists it: its
// directories, then its data files. On failure a message, and nothing changes.
void browse_to(DosView& view, Browser& browser, const std::string& path);
void draw_file_panel(Browser& browser);
