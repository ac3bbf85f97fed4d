#include <string>

#include "platform/console/console.h"
#include "screen/screen.h"
#include "selection/selection.h"

// While a removal question is up, the slot in question stands out in white
// and the others are light red.
void draw_selection(const Selection& selection, int highlight) {
  for (int i = 0; i < MAX_SLOTS; ++i) {
    console_move_cursor(SELECTION_COLUMN, SELECTION_TOP_ROW + i);
    console_set_text_colour(highlight == NO_HIGHLIGHT || highlight == i ? WHITE : LIGHT_RED);
    console_set_background(RED);
    console_write(std::string{SLOT_LABELS[i], ':', ' '});
    put_padded(i < selection.count ? selection.paths[i] : "", SELECTION_PATH_WIDTH, ' ');
  }
}
