#include <gtest/gtest.h>

#include <string>

#include "platform/dosfs/dos_dir.h"

namespace {

struct NameCase {
  const char* name;
  bool valid;
};

TEST(DosNameIsValid, EightThreeNamesOfDosCharactersOnly) {
  const NameCase cases[] = {
      {"A", true},
      {"EGGS", true},
      {"eggs", true},  // real names may be lower case; they are shown upper-cased
      {"Cave.egg", true},
      {"ABCDEFGH.IJK", true},
      {"ABCDEFGHI", false},  // nine characters before the extension
      {"ABCDEFGH.IJKL", false},
      {"A.B", true},
      {"X1!#$%&'", true},
      {"()-@^_`{.}~", true},
      {"", false},
      {".", false},
      {"..", false},
      {".profile", false},
      {".EGG", false},
      {"NAME.", false},
      {"A.B.C", false},
      {"A..B", false},
      {"MY FILE", false},
      {"A+B", false},
      {"A,B", false},
      {"A=B", false},
      {"A[B]", false},
      {"A;B", false},
      {"A*", false},
      {"A?", false},
      {"A\\B", false},
      {"A/B", false},
      {"\xc3\xa9T\xc3\xa9", false},  // UTF-8
      {"CAF\x82", false},             // a code page byte from outside ASCII
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(dos_name_is_valid(c.name), c.valid) << "name \"" << c.name << "\"";
  }
}

struct MatchCase {
  const char* name;
  const char* pattern;
  bool matches;
};

TEST(DosNameMatches, EightThreeWildcardRules) {
  const MatchCase cases[] = {
      // "*" without an extension takes only names without one.
      {"EGGS", "*", true},
      {"ABCDEFGH", "*", true},
      {"CAVE.EGG", "*", false},
      {"D.EGG", "*", false},
      {".", "*", true},
      {"..", "*", true},
      // "*.EGG": extension EGG, any name part.
      {"CAVE.EGG", "*.EGG", true},
      {"ABCDEFGH.EGG", "*.EGG", true},
      {"cave.egg", "*.EGG", true},
      {"CAVE.EG", "*.EGG", false},
      {"CAVE.EGGS", "*.EGG", false},  // longer than 8.3: never listed, and no match
      {"EGG", "*.EGG", false},
      {"CAVE.TXT", "*.EGG", false},
      {".", "*.EGG", false},
      {"..", "*.EGG", false},
      // "*.*" takes everything, as DOS's DIR *.* does.
      {"CAVE.EGG", "*.*", true},
      {"EGGS", "*.*", true},
      {"..", "*.*", true},
      // "?" stands for one character or for the padding after a shorter name.
      {"A", "?", true},
      {"AB", "?", false},
      {"AB", "A?", true},
      {"A", "A?", true},
      {"ABC", "A?", false},
      {"CAVE.EGG", "C???.E?G", true},
      {"CAVE.EG", "CAVE.EG?", true},
      {"CAVE.EGG", "CAVE.EG", false},
      // Characters after a "*" in the same part do not count.
      {"CAVE.EGG", "C*X.EGG", true},
      {"CAVE.EGG", "X*.EGG", false},
      {"CAVE.EGG", "*.E*", true},
      {"CAVE", "*.E*", false},
      // Exact names, compared without regard to ASCII case.
      {"EGGS", "EGGS", true},
      {"EGGS", "eggs", true},
      {"EGGS", "EGG", false},
      {"EGG", "EGGS", false},
      {"EGGS", "*.", true},
      {"CAVE.EGG", "*.", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(dos_name_matches(c.name, c.pattern), c.matches)
        << "name \"" << c.name << "\" pattern \"" << c.pattern << "\"";
  }
}

}  // namespace
