// dos_view W | O: what eggsel's DOS view shows of the current directory, in
// the form the DOS program tests/dos/oracle.asm prints under DOSBox, for
// comparing the two name for name.
//   W  the current directory and each directory below it (up to 8 levels):
//      "D path", "1 name" for the directory pass, "2 name" for the data-file
//      pass, "X name" for a name of the directory pass that cannot be entered.
//   O  each path line of EGGS.INI (after its four header lines), held and
//      opened as the program holds and reads a data file: "= path tail" with the file's last 8 bytes,
//      "! path" when it is not opened.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/dosfs/dos_dir.h"
#include "platform/dosfs/dos_file.h"
#include "platform/dosfs/dos_pin.h"
#include "platform/dosfs/dos_search.h"
#include "platform/dosfs/dos_view.h"

namespace {

constexpr int MOST_LEVELS = 8;

void line(const std::string& tag, const std::string& text) { std::printf("%s %s\r\n", tag.c_str(), text.c_str()); }

std::vector<std::string> search(DosView& view, const char* pattern, int attributes) {
  std::vector<std::string> names;
  DosSearch found;
  for (std::optional<std::string> name = dos_find_first(view, found, pattern, attributes); name;
       name = dos_find_next(view, found))
    names.push_back(*name);
  return names;
}

void walk(DosView& view, int level) {
  const std::string here = dos_get_current_dir(view).value_or("?");
  line("D", here.substr(3));
  const std::vector<std::string> directories = search(view, "*", DOS_ATTR_DIRECTORY);
  for (const std::string& name : directories) line("1", name);
  for (const std::string& name : search(view, "*.EGG", 0)) line("2", name);
  if (level >= MOST_LEVELS) return;
  // As the browser does: every name of the directory pass but "." and ".." is tried.
  for (const std::string& name : directories) {
    if (name == "." || name == "..") continue;
    if (!dos_change_dir(view, name)) {
      line("X", name);
      continue;
    }
    walk(view, level + 1);
    dos_change_dir(view, "..");
  }
}

void open_list(DosView& view) {
  std::FILE* list = std::fopen("EGGS.INI", "rb");
  if (list == nullptr) return;
  std::string text;
  for (int c; (c = std::fgetc(list)) != EOF;) text += static_cast<char>(c);
  std::fclose(list);
  std::size_t start = 0;
  for (int number = 0; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string path = text.substr(start, end - start);
    start = end + 1;
    if (!path.empty() && path.back() == '\r') path.pop_back();
    if (number < 4 || path.empty()) continue;
    // Found, held and opened as the program holds and reads a data file.
    const DosPin pin = dos_pin_file(view, path);
    DosFile file;
    if (!dos_open_held(file, pin.status == PinStatus::HELD ? pin.fd.fd : -1)) {
      line("!", path);
      continue;
    }
    std::string tail;
    dos_seek(file, file.size - 8);
    for (int i = 0; i < 8; ++i) {
      const int byte = dos_read_byte(file);
      if (byte >= 0) tail += static_cast<char>(byte);
    }
    dos_close(file);
    line("=", path + " " + tail);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (argv[1][0] != 'W' && argv[1][0] != 'O')) {
    std::fprintf(stderr, "usage: dos_view W|O\n");
    return 2;
  }
  DosView view;
  if (!dos_view_open(view)) {
    std::fprintf(stderr, "dos_view: the current directory has no DOS path\n");
    return 1;
  }
  if (argv[1][0] == 'W')
    walk(view, 0);
  else
    open_list(view);
  return 0;
}
