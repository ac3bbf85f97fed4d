#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "datafile/data_file.h"
#include "platform/console/console.h"
#include "platform/dosfs/dos_file.h"
#include "platform/dosfs/dos_pin.h"
#include "screen/screen.h"
#include "support/scratch_dir.h"
#include "support/screen_text.h"
#include "support/screens_at_keys.h"
#include "tools/egg_writer.h"

namespace {

// A data file opened as the program opens one: found by its DOS path, held,
// and read through that handle.
bool open_data_file(DosView& view, DosFile& file, const std::string& dos_path) {
  const DosPin pin = dos_pin_file(view, dos_path);
  return dos_open_held(file, pin.status == PinStatus::HELD ? pin.fd.fd : -1);
}

const std::string NAME = "TEST.EGG";
// 53 characters: the panel shows the label and the first 45 of them.
// 48 characters, in a directory whose DOS path still fits DOS's 65 from the scratch directory.
const std::string LONG_PATH = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\LONGNAME.EGG";
const std::string LONG_LINUX_PATH = "ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/LONGNAME.EGG";
const std::string NO_BLOCK = "No information block";
const std::string WRONG_VERSION = "Not a data file for this version of Vorby";
const std::string CANT_OPEN = "Couldn't open file for reading";
const std::string TITLE45 = "The Forty-Five Character Title Of This Episode";  // 46; cut below
const std::string AUTHOR = "A. Writer";

std::string info_block(int version, const std::string& title = "Castle", int type = 1,
                       std::vector<int> episodes = {10, 20}) {
  EggDescription d;
  d.version = version;
  d.title = title;
  d.author = AUTHOR;
  d.type = type;
  d.episodes = std::move(episodes);
  return egg_information_block(d);
}

std::string whole(const EggDescription& d) { return egg_bytes(d); }

EggDescription described(const std::string& title, const std::string& author, int type) {
  EggDescription d;
  d.title = title;
  d.author = author;
  d.type = type;
  d.episodes = {3};
  return d;
}

std::vector<std::string> details(const std::string& path, const std::string& type, const std::string& title,
                                 const std::string& author, int episodes) {
  return {"File:     " + path.substr(0, 45), "", "Type:     " + type + " data file", "",
          "Title:    " + title, "Author:   " + author, "Episodes: " + std::to_string(episodes)};
}

std::string with_length(const std::string& title_bytes, int stored_length) {
  std::string bytes;
  append_be16(bytes, stored_length);
  return bytes + title_bytes;
}

// The information block by hand, for cases the writer would not make.
std::string raw_block(const std::string& after_episode_count) {
  return std::string("\x05\x00", 2) + after_episode_count;
}

// A row of a screen as a key found it, trailing blanks removed.
std::string text_in(const Console& screen, int column, int row, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) text += static_cast<char>(screen.cells[row - 1][c - 1].ch);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct Case {
  std::string name;
  std::optional<std::string> bytes;  // nothing: no file is written
  std::string path;
  int kind;
  std::string error;                       // the message waiting for its key, or "" for none
  std::optional<std::vector<std::string>> panel;  // nothing: the help text stays
};

std::vector<Case> cases() {
  const std::string good = info_block(5);
  const auto castle = details(NAME, "Primary", "Castle", AUTHOR, 2);
  std::vector<Case> table = {
      {"empty file", "", NAME, 0, NO_BLOCK, std::nullopt},
      {"one byte", std::string(1, '\0'), NAME, 0, NO_BLOCK, std::nullopt},
      {"one byte, a count of 255 with nothing after it", "\x01", NAME, 0, NO_BLOCK, std::nullopt},
      {"no entries", egg_file({}, good), NAME, 0, NO_BLOCK, std::nullopt},
      {"count of 32768", std::string("\x80\x00", 2) + egg_file({{'Z', 1, 0}}, good).substr(2), NAME, 0, NO_BLOCK, std::nullopt},
      {"count of 65535", "\xFF\xFF" + egg_file({{'Z', 1, 0}}, good).substr(2), NAME, 0, NO_BLOCK, std::nullopt},
      {"no Z entry", egg_file({{'P', 1, 0}, {'Y', 1, 0}}, good), NAME, 0, NO_BLOCK, std::nullopt},
      {"first of several Z 1 entries counts",
       egg_file({{'Z', 1, 0}, {'Z', 1, static_cast<std::uint32_t>(good.size())}}, good + info_block(5, "Second")),
       NAME, 2, "", castle},
      {"Z 2 and lower-case z 1 are passed over",
       egg_file({{'Z', 2, 0}, {'z', 1, 0}, {'Z', 1, 3}}, "\x03\x03\x03" + good), NAME, 2, "", castle},
      {"all-ones offset before a usable one", egg_file({{'Z', 1, 0xFFFFFFFFu}, {'Z', 1, 0}}, good), NAME, 0,
       NO_BLOCK, std::nullopt},
      {"offset at the end", egg_file({{'Z', 1, static_cast<std::uint32_t>(good.size())}}, good), NAME, 0,
       WRONG_VERSION, std::nullopt},
      {"offset far past the end", egg_file({{'Z', 1, 0x7FFFFFF0u}}, good), NAME, 0, WRONG_VERSION, std::nullopt},
      {"offset before the start", egg_file({{'Z', 1, static_cast<std::uint32_t>(-10)}}, good), NAME, 0,
       WRONG_VERSION, std::nullopt},
      // Position 2 + 35 - 36 = 1: version 5 is the count's low byte, E is the identifier's high
      // byte (0), the title and author lengths are the offset's bytes (negative), the type is
      // the next entry's tag.
      {"negative offset into the directory",
       egg_file({{'Z', 1, static_cast<std::uint32_t>(-36)}, {'\x01', 0, 0}, {'P', 1, 0}, {'P', 1, 0}, {'P', 1, 0}},
                ""),
       NAME, 2, "", details(NAME, "Primary", "", "", 0)},
      // The bytes of an offset cut short fill it from its low end over ones: DC FF gives -36,
      // which leads back to position 1 as above.
      {"matching entry cut short in its offset", std::string("\x00\x05Z\x00\x01\xDC\xFF", 7), NAME, 0, "",
       details(NAME, "Secondary", "", "", 0)},
      {"matching entry cut short before its offset", std::string("\x00\x01Z\x00\x01", 5), NAME, 0, NO_BLOCK,
       std::nullopt},
      {"version 3", egg_file({{'Z', 1, 0}}, info_block(3)), NAME, 0, WRONG_VERSION, std::nullopt},
      {"version 7", egg_file({{'Z', 1, 0}}, info_block(7)), NAME, 0, WRONG_VERSION, std::nullopt},
      {"version 4", egg_file({{'Z', 1, 0}}, info_block(4)), NAME, 2, "", castle},
      {"version 6", egg_file({{'Z', 1, 0}}, info_block(6)), NAME, 2, "", castle},
      {"zero episodes", egg_file({{'Z', 1, 0}}, info_block(5, "Empty", 0, {})), NAME, 1, "",
       details(NAME, "Secondary", "Empty", AUTHOR, 0)},
      // 65534 + 2 wraps to no bytes, 65535 + 2 to one.
      {"episode lengths 65534 and 65535",
       egg_file({{'Z', 1, 0}}, raw_block(std::string("\x02\x00\xFF\xFE\xFF\xFF", 6) + "!" +
                                         with_length(scramble("Wrap"), 4) + with_length("", 0) + "\x01")),
       NAME, 2, "", details(NAME, "Primary", "Wrap", "", 2)},
      {"empty title", whole(described("", AUTHOR, 0)), NAME, 1, "", details(NAME, "Secondary", "", AUTHOR, 1)},
      {"title of 45 characters", whole(described(TITLE45.substr(0, 45), AUTHOR, 1)), NAME, 2, "",
       details(NAME, "Primary", TITLE45.substr(0, 45), AUTHOR, 1)},
      {"title of 46 characters is cut, author and type read after it", whole(described(TITLE45, AUTHOR, 1)), NAME,
       2, "", details(NAME, "Primary", TITLE45.substr(0, 45), AUTHOR, 1)},
      {"title byte unscrambling to 0 ends the shown title", whole(described(std::string("AB\0CD", 5), "Me", 1)),
       NAME, 2, "", details(NAME, "Primary", "AB", "Me", 1)},
      {"control bytes are shown as they are", whole(described("\x01\x07\x0A\x0D\xFF", "\x1B", 0)), NAME, 1, "",
       details(NAME, "Secondary", "\x01\x07\x0A\x0D\xFF", "\x1B", 1)},
      {"type 0", whole(described("T", AUTHOR, 0)), NAME, 1, "", details(NAME, "Secondary", "T", AUTHOR, 1)},
      {"type 1", whole(described("T", AUTHOR, 1)), NAME, 2, "", details(NAME, "Primary", "T", AUTHOR, 1)},
      {"type 2", whole(described("T", AUTHOR, 2)), NAME, 3, "", details(NAME, "Secondary", "T", AUTHOR, 1)},
      {"type 255", whole(described("T", AUTHOR, 255)), NAME, 256, "", details(NAME, "Secondary", "T", AUTHOR, 1)},
      // Past the end: E is -1, both lengths -257, the type -1 (kind 0).
      {"file cut short after its version byte", egg_file({{'Z', 1, 0}}, info_block(5).substr(0, 1)), NAME, 0, "",
       details(NAME, "Secondary", "", "", -1)},
      // Missing text bytes count as 255, which unscrambles to 255 - 0x2A.
      {"title cut short", egg_file({{'Z', 1, 0}}, raw_block(std::string("\x00\x00\x00\x03", 4) + scramble("c"))),
       NAME, 0, "", details(NAME, "Secondary", "c\xD5\xD5", "", 0)},
      {"path longer than 45 characters", whole(described("T", AUTHOR, 1)), LONG_PATH, 2, "",
       details(LONG_PATH, "Primary", "T", AUTHOR, 1)},
      {"missing file", std::nullopt, "NOSUCH.EGG", 0, CANT_OPEN, std::nullopt},
      {"a directory", std::nullopt, "ABCDEFGH", 0, CANT_OPEN, std::nullopt},
  };
  EggDescription negative = described("", "", 1);
  negative.title_length = -1;
  negative.author_length = -32768;
  table.push_back({"negative lengths", whole(negative) + "rest", NAME, 2, "", details(NAME, "Primary", "", "", 1)});
  return table;
}

TEST(ReadDataFileDetails, FollowsTheFileFormat) {
  ScratchDir scratch;
  make_dir("ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCDEFGH");
  DosView view = view_here();
  const std::string rest = "C:\\GAMES\\VORBY\\EGGS";  // the status line's resting text
  set_status_rest(rest);
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string linux_path = c.path == LONG_PATH ? LONG_LINUX_PATH : c.path;
    if (c.bytes) make_file(linux_path, *c.bytes);
    fresh_console();
    draw_main_screen();
    // An error blinks on the status line and waits for one key, the info panel untouched;
    // without one no key is read.
    int kind = 0;
    DosPin pin;
    const KeysRun run =
        run_with_keys([&] { kind = read_data_file_details(view, c.path, pin); }, c.error.empty() ? "" : "x");
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(pin.status, c.bytes ? PinStatus::HELD : PinStatus::NO_FILE) << "the file read is held";
    EXPECT_EQ(run.unread, 0u);
    const std::vector<Console>& seen = run.screens;
    if (c.error.empty()) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(text_in(seen[0], STATUS_COLUMN, STATUS_ROW, STATUS_WIDTH), "ERROR: " + c.error + "! Hit a key...");
      EXPECT_EQ(seen[0].cells[STATUS_ROW - 1][STATUS_COLUMN - 1].attr & BLINK, BLINK);
      EXPECT_EQ(text_in(seen[0], INFO_COLUMN, INFO_TOP_ROW, INFO_WIDTH), HELP_TEXT[0]);
    }
    EXPECT_EQ(status_line(), rest);
    EXPECT_EQ(console_text_colour_at(STATUS_COLUMN, STATUS_ROW), WHITE);
    const std::vector<std::string> help(HELP_TEXT, HELP_TEXT + HELP_LINES);
    const std::vector<std::string>& expected = c.panel ? *c.panel : help;
    for (int row = 0; row < INFO_ROWS; ++row) {
      std::string line = row < static_cast<int>(expected.size()) ? expected[static_cast<std::size_t>(row)] : "";
      while (!line.empty() && line.back() == ' ') line.pop_back();  // as info_line reads the panel back
      EXPECT_EQ(info_line(row), line) << "info panel row " << row;
    }
    if (c.panel) {
      EXPECT_EQ(console_text_colour_at(INFO_COLUMN, INFO_TOP_ROW), WHITE);
      EXPECT_EQ(console_background_at(INFO_COLUMN, INFO_TOP_ROW), RED);
    }
  }
}

// Where DOS reaches a file by a name that is not its own (the name in
// upper case, another case, an alias), the row below the path shows the
// file's Linux name, each byte as the screen shows it, cut to the panel.
TEST(ReadDataFileDetails, TheFilesOwnNameWhereDosKnowsItByAnother) {
  const std::string long_name = "crystal hen caves, the whole story in one file of its own.egg";
  const struct {
    const char* what;
    std::string linux_name;
    std::string dos_path;
    std::string name_row;
  } cases[] = {
      {"its own name", "CAVE.EGG", "CAVE.EGG", ""},
      {"its own name, typed in lower case", "CAVE.EGG", "cave.egg", ""},
      {"a lower-case name", "cave.egg", "CAVE.EGG", "Name:     cave.egg"},
      {"in mixed case", "Cave.Egg", "CAVE.EGG", "Name:     Cave.Egg"},
      {"an alias", "crystal hen caves.egg", "CRYSTA~1.EGG", "Name:     crystal hen caves.egg"},
      {"cut to the panel", long_name, "CRYSTA~1.EGG", "Name:     " + long_name.substr(0, 45)},
      {"a byte above 127", "h\xe5ns hen.egg", "H\xe5NSHE~1.EGG", "Name:     h\xe5ns hen.egg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    make_file(c.linux_name, egg_bytes(described("Caves", AUTHOR, 0)));
    DosView view = view_here();
    fresh_console();
    draw_main_screen();
    DosPin pin;
    EXPECT_EQ(read_data_file_details(view, c.dos_path, pin), KIND_SECONDARY);
    EXPECT_EQ(info_line(0), "File:     " + c.dos_path);
    EXPECT_EQ(info_line(1), c.name_row);
    EXPECT_EQ(info_line(2), "Type:     Secondary data file");
    EXPECT_EQ(info_line(3), "");
    EXPECT_EQ(info_line(4), "Title:    Caves");
  }
}

TEST(ParseDataFile, TheFileLineHoldsAtMost159Characters) {
  ScratchDir scratch;
  DosView view = view_here();
  make_file(NAME, egg_bytes(described("T", AUTHOR, 1)));
  DosFile file;
  ASSERT_TRUE(open_data_file(view, file, NAME));
  const std::string path = "C:\\" + std::string(200, 'P');
  const DataFileDetails details = parse_data_file(file, path);
  dos_close(file);
  EXPECT_EQ(std::string(details.file_line), ("File:     " + path).substr(0, 159));
  EXPECT_EQ(details.kind, KIND_PRIMARY);
}

TEST(ReadBe16, IsSixteenBitArithmeticWithMissingBytesAsMinusOne) {
  ScratchDir scratch;
  DosView view = view_here();
  struct Row {
    std::string bytes;
    std::vector<int> values;  // successive reads
  };
  const Row rows[] = {
      {"\x01\x02\xFF\xFE\x80", {0x0102, -2, 0x80 * 256 - 1, -257}},
      {"", {-257, -257}},
      {std::string("\x00", 1), {-1}},
  };
  for (const Row& row : rows) {
    make_file("BE16.BIN", row.bytes);
    DosFile file;
    ASSERT_TRUE(open_data_file(view, file, "BE16.BIN"));
    for (int expected : row.values) EXPECT_EQ(read_be16(file), expected);
    dos_close(file);
  }
}

TEST(DosFile, ReadsPastTheEndAndAtNegativePositionsAsMinusOne) {
  ScratchDir scratch;
  DosView view = view_here();
  make_file("F.BIN", "ABCDEF");
  DosFile file;
  ASSERT_TRUE(open_data_file(view, file, "f.bin"));  // found case-insensitively
  EXPECT_EQ(dos_read_byte(file), 'A');
  dos_seek(file, 5);
  EXPECT_EQ(dos_read_byte(file), 'F');
  EXPECT_EQ(dos_read_byte(file), -1);
  EXPECT_EQ(dos_read_byte(file), -1);
  dos_seek(file, -3);
  EXPECT_EQ(dos_read_byte(file), -1);
  dos_skip(file, 4);  // nothing is read at a negative position, so it stays there
  EXPECT_EQ(dos_read_byte(file), -1);
  dos_seek(file, 1);
  dos_skip(file, 2);
  EXPECT_EQ(dos_read_byte(file), 'D');

  // A block keeps only what the file still holds, in file order.
  unsigned char block[4] = {1, 2, 3, 4};
  EXPECT_EQ(dos_read_block(file, block, 4), 2);
  EXPECT_EQ(block[0], 'E');
  EXPECT_EQ(block[1], 'F');
  EXPECT_EQ(block[2], 3);
  EXPECT_EQ(block[3], 4);
  EXPECT_EQ(dos_read_block(file, block, 4), 0);
  dos_seek(file, 100);
  EXPECT_EQ(dos_read_block(file, block, 4), 0);
  EXPECT_EQ(dos_read_byte(file), -1);
  dos_close(file);

  EXPECT_FALSE(open_data_file(view, file, "MISSING.BIN"));
  make_dir("SUB");
  EXPECT_FALSE(open_data_file(view, file, "SUB"));
}

}  // namespace
