#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosfs/dos_listing.h"
#include "platform/dosfs/dos_names.h"

namespace {

// The short names a directory's entries get, real name to short name, when the
// directory yields them in this order (all plain files).
std::map<std::string, std::string> short_names(const std::vector<std::string>& read_order) {
  std::vector<std::pair<std::string, DosEntryKind>> entries;
  for (const std::string& name : read_order) entries.emplace_back(name, DosEntryKind::PLAIN);
  const DosListing listing = dos_listing_of(entries);
  std::map<std::string, std::string> names;
  for (std::size_t i = 0; i < listing.names.size(); ++i)
    names[dos_listing_real_name(listing, i)] = dos_listing_short_name(listing, i);
  return names;
}

struct NamingCase {
  std::vector<std::string> read_order;
  std::map<std::string, std::string> expected;
};

// As DOSBox names them (each case checked against DOSBox itself, tests/e2e/dosbox_names_e2e.sh).
TEST(DosShortNames, AsDosboxGivesThemInTheOrderRead) {
  const NamingCase cases[] = {
      {{"cave.egg", "README", "e0000001"}, {{"cave.egg", "CAVE.EGG"}, {"README", "README"}, {"e0000001", "E0000001"}}},
      // Case variants: the first read keeps the name.
      {{"CAVE.EGG", "cave.egg", "Cave.EGG"}, {{"CAVE.EGG", "CAVE.EGG"}, {"cave.egg", "CAVE~1.EGG"}, {"Cave.EGG", "CAVE~2.EGG"}}},
      {{"Cave.EGG", "cave.egg", "CAVE.EGG"}, {{"Cave.EGG", "CAVE.EGG"}, {"cave.egg", "CAVE~1.EGG"}, {"CAVE.EGG", "CAVE~2.EGG"}}},
      // Long names, spaces, several dots, long extensions, leading dots.
      {{"vorby-community-pack.egg"}, {{"vorby-community-pack.egg", "VORBY-~1.EGG"}}},
      {{"big cave.egg", "a b.egg", "ab.egg"}, {{"big cave.egg", "BIGCAV~1.EGG"}, {"a b.egg", "AB~1.EGG"}, {"ab.egg", "AB.EGG"}}},
      {{"x.eggs", "a.b.egg", "My Episodes"}, {{"x.eggs", "X~1.EGG"}, {"a.b.egg", "A~1.EGG"}, {"My Episodes", "MYEPIS~1"}}},
      {{".local", ".hidden.egg", ".ab", "sub.dir"}, {{".local", "LOCAL~1"}, {".hidden.egg", "HIDDEN~1.EGG"}, {".ab", ".AB"}, {"sub.dir", "SUB.DIR"}}},
      // A trailing dot goes, and then the name may be taken already.
      {{"game.", "GAME"}, {{"game.", "GAME"}, {"GAME", "GAME~1"}}},
      {{"GAME", "game."}, {{"GAME", "GAME"}, {"game.", "GAME~1"}}},
      // Bytes above 127 stay as they are; only a to z change.
      {{"caf\xc3\xa9.egg"}, {{"caf\xc3\xa9.egg", "CAF\xc3\xa9.EGG"}}},
      // Past nine, the number takes a letter of the name.
      {{"longname-01.egg", "longname-02.egg", "longname-03.egg", "longname-04.egg", "longname-05.egg",
        "longname-06.egg", "longname-07.egg", "longname-08.egg", "longname-09.egg", "longname-10.egg",
        "longname-11.egg"},
       {{"longname-01.egg", "LONGNA~1.EGG"}, {"longname-09.egg", "LONGNA~9.EGG"}, {"longname-10.egg", "LONGN~10.EGG"},
        {"longname-11.egg", "LONGN~11.EGG"}}},
      // A real name shaped like an alias is no alias: the next alias may take the same name.
      {{"LONGNA~1.EGG", "longname-01.egg"}, {{"LONGNA~1.EGG", "LONGNA~1.EGG"}, {"longname-01.egg", "LONGNA~1.EGG"}}},
      {{"longname-01.egg", "LONGNA~1.EGG"}, {{"longname-01.egg", "LONGNA~1.EGG"}, {"LONGNA~1.EGG", "LONGNA~2.EGG"}}},
      // A real name that is the hashed name of an entry read before it is taken too (of an 8.3 name as well).
      {{"Crystal Hen Caves.egg", "CRYS~MZA.EGG"}, {{"Crystal Hen Caves.egg", "CRYSTA~1.EGG"}, {"CRYS~MZA.EGG", "CRYS~M~1.EGG"}}},
      {{"CRYS~MZA.EGG", "Crystal Hen Caves.egg"}, {{"CRYS~MZA.EGG", "CRYS~MZA.EGG"}, {"Crystal Hen Caves.egg", "CRYSTA~1.EGG"}}},
      {{"abcdefgh.egg", "ABCD~TZU.EGG"}, {{"abcdefgh.egg", "ABCDEFGH.EGG"}, {"ABCD~TZU.EGG", "ABCD~T~1.EGG"}}},
  };
  for (const NamingCase& c : cases) {
    const std::map<std::string, std::string> names = short_names(c.read_order);
    for (const auto& [real, expected] : c.expected) {
      ASSERT_TRUE(names.count(real)) << real;
      EXPECT_EQ(names.at(real), expected) << "\"" << real << "\", read order starting " << c.read_order.front();
    }
  }
}

TEST(DosShortNames, LookupFindsByShortNameOnly) {
  const DosListing listing = dos_listing_of({{".", DosEntryKind::DIRECTORY},
                                             {"..", DosEntryKind::DIRECTORY},
                                             {"Games", DosEntryKind::DIRECTORY},
                                             {"games", DosEntryKind::DIRECTORY},
                                             {"cave.egg", DosEntryKind::PLAIN}});
  const auto real = [&](const char* dos_name) -> std::optional<std::string> {
    const std::optional<std::size_t> index = dos_listing_find(listing, dos_name);
    if (!index) return std::nullopt;
    return dos_listing_real_name(listing, *index);
  };
  EXPECT_EQ(real("GAMES"), "Games");
  EXPECT_EQ(real("GAMES~1"), "games");
  EXPECT_EQ(real("CAVE.EGG"), "cave.egg");
  EXPECT_EQ(real("GAMES."), "Games");
  EXPECT_EQ(real("cave.egg"), std::nullopt);  // DOS upper-cases before it looks
  EXPECT_EQ(real("MISSING"), std::nullopt);
  EXPECT_EQ(dos_listing_kind(listing, *dos_listing_find(listing, "GAMES~1")), DosEntryKind::DIRECTORY);
}

// The second name DOSBox answers to, found where no short name is the name
// (each checked against DOSBox itself, tests/e2e/dosbox_names_e2e.sh).
TEST(DosShortNames, HashedNamesFindWhatDosboxOpensByThem) {
  struct Case {
    std::vector<std::string> read_order;
    std::string dos_name;
    std::optional<std::string> real;
  };
  const Case cases[] = {
      {{"Crystal Hen Caves.egg", "CRYS~MZA.EGG"}, "CRYS~MZA.EGG", "Crystal Hen Caves.egg"},
      {{"Crystal Hen Caves.egg", "CRYS~MZA.EGG"}, "CRYS~M~1.EGG", "CRYS~MZA.EGG"},
      {{"CRYS~MZA.EGG", "Crystal Hen Caves.egg"}, "CRYS~MZA.EGG", "CRYS~MZA.EGG"},  // a short name first
      {{"ABCDARB1", "abcd-long-aaaa"}, "ABCD~LIX", "abcd-long-aaaa"},  // the same hash: the first by short name
      {{"CAVE.EGG", "cave.egg"}, "CAVE~UXF.EGG", "CAVE.EGG"},           // case does not change the hash
      {{"ABCDEFGHI.EGG"}, "ABCD~NCX.EGG", "ABCDEFGHI.EGG"},
      {{"abcdefgh"}, "ABCD~KWC", "abcdefgh"},
      // Short starts padded with "~"; what DOS cannot hold as "_".
      {{"a b.egg"}, "A_B~~HCF.EGG", "a b.egg"},
      {{"x.eggs"}, "X~~~~REM.EGG", "x.eggs"},
      {{".local"}, "_LOC~AHY", ".local"},
      {{"v1.2.3.egg"}, "V1_2~EFB.EGG", "v1.2.3.egg"},
      {{"ab~cdefghij.egg"}, "AB_C~PBL.EGG", "ab~cdefghij.egg"},
      {{"a+bcdefghij.egg"}, "A_BC~3IB.EGG", "a+bcdefghij.egg"},
      {{"\xe5" "bcdefghij.egg"}, "_BCD~XWV.EGG", "\xe5" "bcdefghij.egg"},
      // The extension begins at the last dot that is neither first nor last.
      {{"kv."}, "KV_~~04N", "kv."},
      {{"kv.."}, "KV~~~LDI._", "kv.."},
      {{"ab.c."}, "AB~~~SGF.C_", "ab.c."},
      {{"abcdefghijkl."}, "ABCD~NKX", "abcdefghijkl."},
      // 255 counts as 0xFFFF.
      {{"abcdefgh\xff"}, "ABCD~U0B", "abcdefgh\xff"},
      {{"abcdefgh.egg"}, "ABCD~ZZZ.EGG", std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, DosEntryKind>> entries;
    for (const std::string& name : c.read_order) entries.emplace_back(name, DosEntryKind::PLAIN);
    const DosListing listing = dos_listing_of(entries);
    const std::optional<std::size_t> index = dos_listing_find(listing, c.dos_name);
    const std::optional<std::string> real =
        index ? std::optional<std::string>(dos_listing_real_name(listing, *index)) : std::nullopt;
    EXPECT_EQ(real, c.real) << c.dos_name;
  }
}

struct MakeNameCase {
  std::string current;
  std::string path;
  std::optional<std::string> full;
};

TEST(DosMakeName, PathsAsDosMakesThem) {
  const MakeNameCase cases[] = {
      {"GAMES\\VORBY", "EGGS\\CAVE.EGG", "GAMES\\VORBY\\EGGS\\CAVE.EGG"},
      {"GAMES\\VORBY", "C:\\X\\Y.EGG", "X\\Y.EGG"},
      {"GAMES\\VORBY", "c:/x/y.egg", "X\\Y.EGG"},
      {"GAMES\\VORBY", "\\", ""},
      {"GAMES\\VORBY", ".", "GAMES\\VORBY"},
      {"GAMES\\VORBY", "..", "GAMES"},
      {"GAMES\\VORBY", "...", ""},
      {"GAMES\\VORBY", "..\\..\\..\\..", ""},
      {"GAMES\\VORBY", ".\\EGGS\\.\\A.EGG", "GAMES\\VORBY\\EGGS\\A.EGG"},
      {"", "EGGS\\\\A.EGG", "EGGS\\A.EGG"},
      // Names cut to 8.3, spaces dropped.
      {"", "VORBY-COMMUNITY-PACK.EGG", "VORBY-CO.EGG"},
      {"", "X.EGGS", "X.EGG"},
      {"", "big cave.egg", "BIGCAVE.EGG"},
      {"", "LONGDIRECTORYNAME\\IN.EGG", "LONGDIRE\\IN.EGG"},
      {"", ".SSH", ".SSH"},
      {"", "NAME.", "NAME."},
      // What DOS refuses.
      {"", "A.B.EGG", std::nullopt},
      {"", "A.EGG.", std::nullopt},
      {"", "BR[X].EGG", std::nullopt},
      {"", "A,B", std::nullopt},
      {"", "A;B", std::nullopt},
      {"", "A=B", std::nullopt},
      {"", "A:B", std::nullopt},
      {"", "A|B", std::nullopt},
      {"", "CAF\xc3\xa9.EGG", std::nullopt},
      {"", "A\nB", std::nullopt},
      {"", "D:\\X", std::nullopt},
      {"", " X", std::nullopt},
      {"", "", std::nullopt},
      {"", std::string(79, 'A'), "AAAAAAAA"},  // a name of 79: DOS keeps 8 of it
      {"", std::string(80, 'A'), std::nullopt},     // a path of 80 is too long for DOS
      {std::string(8, 'B') + "\\" + std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
           std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" + std::string(8, 'G') + "\\" + std::string(8, 'H') +
           "\\" + std::string(8, 'I'),
       "JJJJJJJJ", std::nullopt},
      {"", "A+B.EGG", "A+B.EGG"},
      {"", "\xe5.EGG", "\xe5.EGG"},
      // Of the bytes above 127 DOSBox takes these five in a path, and no other:
      // 0x9D, which it lists in names, opens nothing, alone or inside UTF-8.
      {"", "\xa0\xbd\xe5\xf6\xff.EGG", "\xa0\xbd\xe5\xf6\xff.EGG"},
      {"", "\x9dX.EGG", std::nullopt},
      {"", "\xe5\x9d\xa0.EGG", std::nullopt},
      {"", "D\x9d\\F.EGG", std::nullopt},
      {"", "\x80X.EGG", std::nullopt},
      {"", "\xfeX.EGG", std::nullopt},
  };
  for (const MakeNameCase& c : cases)
    EXPECT_EQ(dos_make_name(c.current, c.path), c.full) << "\"" << c.path << "\" in \"" << c.current << "\"";
}

TEST(DosMakeName, DevicesWhateverTheirExtensionAndDirectory) {
  for (const char* path : {"NUL", "NUL.EGG", "EGGS\\CON.EGG", "AUX.X", "PRN", "LPT1.EGG", "COM1", "COM4.EGG",
                           "EMMXXXX0.EGG", "MSCD001"})
    EXPECT_TRUE(dos_is_device(path)) << path;
  for (const char* path : {"NULL.EGG", "CONX", "NUL\\CAVE.EGG", "LPT2.EGG", "CLOCK$.EGG", "EGGS"})
    EXPECT_FALSE(dos_is_device(path)) << path;
}

struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(DosPattern, EightThreeWildcardRules) {
  const MatchCase cases[] = {
      // "*" without an extension takes only names without one.
      {"EGGS", "*", true},
      {"CAVE.EGG", "*", false},
      {".", "*", true},
      {"..", "*", true},
      {"GAME~1", "*", true},
      // "*.EGG": extension EGG (after the last dot), any name part.
      {"CAVE.EGG", "*.EGG", true},
      {"VORBY-~1.EGG", "*.EGG", true},
      {"CAVE.EG", "*.EGG", false},
      {"EGG", "*.EGG", false},
      {".", "*.EGG", false},
      {"..", "*.EGG", false},
      {"*.*", "*.*", true},
      {"CAVE.EGG", "*.*", true},
      {"A", "?", true},
      {"AB", "?", false},
      {"AB", "A?", true},
      {"CAVE.EGG", "C???.E?G", true},
      {"CAVE.EGG", "C*X.EGG", true},
      {"CAVE.EGG", "X*.EGG", false},
      {"EGGS", "eggs", true},
      {"EGGS", "EGG", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(dos_pattern_matches(c.name, dos_pattern(c.pattern)), c.matches)
        << "name \"" << c.name << "\" pattern \"" << c.pattern << "\"";
  }
}

}  // namespace
