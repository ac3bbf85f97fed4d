#include <string>

#include "platform/console/console.h"
#include "screen/screen.h"

// Writes exactly `width` cells: the text up to its first zero byte, cut at
// `width`, then the fill character. The panels rely on this to blank whatever
// a longer earlier text left behind.
void put_padded(const std::string& text, int width, char fill) {
  if (width <= 0) return;
  const std::size_t limit = static_cast<std::size_t>(width);
  std::size_t shown = 0;
  while (shown < text.size() && shown < limit && text[shown] != '\0') ++shown;
  console_write(std::string_view(text.data(), shown));
  if (shown < limit) console_write(std::string(limit - shown, fill));
}
