// DOSBox keeps two lists per directory, both sorted by short name with a
// linear search for the place of each new one: every entry (its file list),
// and the entries that got an alias (its long-name list). A name wanting an
// alias takes one more than the number of the last alias in the run of equal
// ones its search by halves lands in. C strings throughout, as DOSBox has them.
#include "support/dosbox_naming_replay.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t NAME_BYTES = 13;  // 8.3 and its NUL
constexpr std::size_t WORK_BYTES = 512;

struct Entry {
  char original[WORK_BYTES];
  std::string hashed;  // its hashed name, made once when it is read
  char short_name[NAME_BYTES + 16];  // room for what strcat adds before the name is cut
  unsigned number = 0;
};

struct Directory {
  std::vector<std::unique_ptr<Entry>> entries;
  std::vector<Entry*> file_list;       // sorted by short name
  std::vector<Entry*> long_name_list;  // entries with an alias, sorted by short name
};

void upcase(char* text) {
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
}

bool remove_spaces(char* text) {
  char* out = text;
  bool removed = false;
  for (char* in = text; *in; ++in) {
    if (*in == ' ')
      removed = true;
    else
      *out++ = *in;
  }
  *out = 0;
  return removed;
}

void remove_trailing_dot(char* name) {
  const std::size_t length = std::strlen(name);
  if (length == 0 || name[length - 1] != '.') return;
  if (length == 1 || (length == 2 && name[0] == '.')) return;
  name[length - 1] = 0;
}

// Found in the file list by halves (the name's trailing dot dropped first),
// or else as the hashed name of any entry in it.
bool short_name_taken(const Directory& dir, const char* name) {
  char wanted[WORK_BYTES];
  std::strcpy(wanted, name);
  remove_trailing_dot(wanted);
  for (const Entry* entry : dir.file_list)
    if (entry->hashed == wanted) return true;
  long low = 0;
  long high = static_cast<long>(dir.file_list.size()) - 1;
  while (low <= high) {
    const long middle = (low + high) / 2;
    const int order = std::strcmp(wanted, dir.file_list[static_cast<std::size_t>(middle)]->short_name);
    if (order > 0)
      low = middle + 1;
    else if (order < 0)
      high = middle - 1;
    else
      return true;
  }
  return false;
}

int compare_short_name(const char* name, const char* alias) {
  const char* tilde = std::strchr(alias, '~');
  if (tilde == nullptr) return std::strcmp(name, alias);
  std::size_t count = std::strcspn(alias, "~");
  const std::size_t number_size = std::strcspn(tilde, ".");
  std::size_t name_part = std::strcspn(name, ".");
  if (name_part > 8) name_part = 8;
  if (name_part > count + number_size) count = name_part - number_size;
  return std::strncmp(name, alias, count);
}

unsigned alias_number(const Directory& dir, const char* name) {
  const auto& list = dir.long_name_list;
  if (list.empty()) return 1;
  unsigned found = 0;
  long low = 0;
  long high = static_cast<long>(list.size()) - 1;
  while (low <= high) {
    long middle = (low + high) / 2;
    const int order = compare_short_name(name, list[static_cast<std::size_t>(middle)]->short_name);
    if (order > 0) {
      low = middle + 1;
    } else if (order < 0) {
      high = middle - 1;
    } else {
      do {
        found = list[static_cast<std::size_t>(middle)]->number;
        ++middle;
      } while (static_cast<std::size_t>(middle) < list.size() &&
               compare_short_name(name, list[static_cast<std::size_t>(middle)]->short_name) == 0);
      break;
    }
  }
  return found + 1;
}

// After every entry it does not sort before.
void insert_sorted(std::vector<Entry*>& list, Entry* entry) {
  if (list.empty() || std::strcmp(entry->short_name, list.back()->short_name) >= 0) {
    list.push_back(entry);
    return;
  }
  auto place = list.begin();
  while (place != list.end() && std::strcmp(entry->short_name, (*place)->short_name) >= 0) ++place;
  list.insert(place, entry);
}

void create_short_name(Directory& dir, Entry& entry) {
  char buffer[WORK_BYTES];
  std::strcpy(buffer, entry.original);
  char* name = buffer;
  upcase(name);
  bool create = remove_spaces(name);
  std::size_t length;
  const char* dot = std::strchr(name, '.');
  if (dot != nullptr) {
    if (std::strlen(dot) > 4) {
      while (*name == '.') ++name;
      create = true;
    }
    dot = std::strchr(name, '.');
    length = dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
  } else {
    length = std::strlen(name);
  }
  create = create || length > 8;
  if (!create) create = short_name_taken(dir, name);

  if (create) {
    entry.number = alias_number(dir, name);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", entry.number);
    const std::size_t digit_count = std::strlen(digits);
    const std::size_t copied = length + digit_count + 1 > 8 ? 8 - digit_count - 1 : length;
    std::memcpy(entry.short_name, name, copied);
    entry.short_name[copied] = 0;
    std::strcat(entry.short_name, "~");
    std::strcat(entry.short_name, digits);
    if (dot != nullptr) {
      std::strncat(entry.short_name, std::strrchr(name, '.'), 4);
      entry.short_name[NAME_BYTES - 1] = 0;
    }
    insert_sorted(dir.long_name_list, &entry);
  } else {
    std::strcpy(entry.short_name, name);
  }
  remove_trailing_dot(entry.short_name);  // the long-name list sees this too: it holds the entry itself
}

}  // namespace

std::string dosbox_hashed_name_replay(const std::string& real_name) {
  const char* name = real_name.c_str();
  const std::size_t length = std::strlen(name);
  // The extension: after the last dot from the second character to the one before the last.
  const char* extension = nullptr;
  for (const char* p = name + 1; p + 1 < name + length; ++p)
    if (*p == '.') extension = p;
  const char* end_of_start = extension != nullptr ? extension : name + length;
  const auto convert = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || std::strchr(" \"*+,.;<=>?[]|~", c) != nullptr) return '_';
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  };
  std::string hashed;
  for (const char* p = name; p < end_of_start && hashed.size() < 4; ++p) hashed += convert(*p);
  while (hashed.size() < 5) hashed += '~';
  // 16 bits: each character (a to z for A to Z, 0xFFFF for 0xFF) mixed in with the next one above it.
  const auto value = [](char c) -> unsigned {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0xFF) return 0xFFFF;
    return (byte >= 'A' && byte <= 'Z') ? byte + 32u : byte;
  };
  unsigned hash = 0xBEEF;
  for (std::size_t i = 0; i + 1 < length; ++i) hash = ((hash << 3) ^ (hash >> 5) ^ value(name[i]) ^ (value(name[i + 1]) << 8)) & 0xFFFF;
  if (length > 0) hash = ((hash << 3) ^ (hash >> 5) ^ value(name[length - 1])) & 0xFFFF;
  const char* characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  hashed += characters[(hash >> 10) & 31];
  hashed += characters[(hash >> 5) & 31];
  hashed += characters[hash & 31];
  if (extension != nullptr) {
    hashed += '.';
    for (const char* p = extension + 1; *p && p < extension + 4; ++p) hashed += convert(*p);
  }
  return hashed;
}

std::vector<std::pair<std::string, std::string>> dosbox_naming_replay(const std::vector<std::string>& read_order) {
  Directory dir;
  for (const std::string& real : read_order) {
    auto entry = std::make_unique<Entry>();
    std::snprintf(entry->original, sizeof entry->original, "%s", real.c_str());
    entry->hashed = dosbox_hashed_name_replay(entry->original);
    create_short_name(dir, *entry);
    insert_sorted(dir.file_list, entry.get());
    dir.entries.push_back(std::move(entry));
  }
  std::vector<std::pair<std::string, std::string>> names;
  for (const Entry* entry : dir.file_list) names.emplace_back(entry->short_name, entry->original);
  return names;
}
