// Between the current directory and the listing of it: the listing is read
// again after every change of directory.
#pragma once

void dos_listing_changed_dir();
