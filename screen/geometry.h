// Where everything stands on the 80 x 25 screen: the one place that knows the
// layout. Columns and rows are 1-based, as the console's cursor takes them.
// Nothing stands in column 80 or row 25, so that the screen never scrolls, and
// a window of 80 x 24 shows all of it (the terminal writer asks no more).
#pragma once

#include "platform/console/console.h"

// A double-line frame, corners included.
struct Box {
  int left;
  int top;
  int right;
  int bottom;
};

constexpr int TITLE_COLUMN = 32;
constexpr int TITLE_ROW = 2;

// The status line, inside its frame.
constexpr Box STATUS_BOX = {2, 3, 79, 5};
constexpr int STATUS_COLUMN = 4;
constexpr int STATUS_ROW = 4;
constexpr int STATUS_WIDTH = 74;

// The file panel, inside its frame: one listed name per row.
constexpr Box FILE_BOX = {2, 6, 20, 17};
constexpr int FILE_PANEL_COLUMN = 4;
constexpr int FILE_PANEL_TOP_ROW = 7;
constexpr int FILE_PANEL_WIDTH = 15;
constexpr int FILE_PANEL_ROWS = 10;

// The info panel: help text or a data file's details, beside the file panel and unframed.
constexpr int INFO_COLUMN = 24;
constexpr int INFO_TOP_ROW = 7;
constexpr int INFO_WIDTH = 55;
constexpr int INFO_ROWS = 10;

// The selection panel, inside its frame: one slot per row, its label ("P: ")
// and then the path.
constexpr Box SELECTION_BOX = {2, 18, 79, 24};
constexpr int SELECTION_COLUMN = 4;
constexpr int SELECTION_TOP_ROW = 19;
constexpr int SELECTION_PATH_WIDTH = 71;
constexpr int SELECTION_WIDTH = 3 + SELECTION_PATH_WIDTH;  // a whole slot's row, label included

static_assert(SELECTION_BOX.bottom <= WINDOW_ROWS_NEEDED && STATUS_BOX.bottom <= WINDOW_ROWS_NEEDED &&
                  FILE_BOX.bottom <= WINDOW_ROWS_NEEDED && INFO_TOP_ROW + INFO_ROWS - 1 <= WINDOW_ROWS_NEEDED,
              "the layout stays within the rows a window must have");
