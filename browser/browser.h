// The directory browser: the current directory, its listing and the file panel.
#pragma once

#include <string>

#include "browser/browser_record.h"

void browse_to(Browser& browser, const std::string& path);
void add_dir_entry(Browser& browser, const std::string& name, int isDirectory);
void finish_listing(Browser& browser);
void draw_file_panel(Browser& browser);
