// Naming a directory's entries as DOSBox names them, and finding them again.
//
// DOSBox reads a directory once and names each entry as it comes: the name is
// upper-cased and its spaces dropped; it needs an alias when its name part is
// over 8 characters, its text from the first dot is over 4 (leading dots are
// then dropped too), a space was dropped, or its short name was given already
// to an entry read before it. An alias is the start of the name, "~", a number
// and the last extension cut to 3 ("VORBY-~1.EGG"); the number is one more than
// that of the last alias in the run of alike ones that DOSBox's search of its
// aliases (kept in name order) by halves lands in. What that search finds
// depends on where its halving lands, so where it matters it is done here the
// same way, step for step.
//
// It rarely matters. An alias can only be alike a name when the part before its
// "~" (at most 6 characters) starts the name, so a count of the aliases by that
// start and by the length of their "~" and number tells, in a few look-ups,
// whether none of the aliases is alike the name (its number is 1), all of them
// are (the search lands in one run that ends with the last alias in name
// order), or the alike ones are just those of the name's first 6 characters
// (the run ends with the last of those). Only otherwise is DOSBox's search
// followed, over a tree of the aliases in its order (dos_aliases.h), and even
// then it looks only at aliases of the name's own starts: any other alias
// sorts wholly before the name or after it, so where the halving goes past
// them follows from the name's place.
#include "platform/dosfs/dos_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "platform/dosfs/dos_aliases.h"
#include "platform/dosfs/dos_hashed_name.h"
#include "platform/dosfs/dos_names.h"

namespace {

// getdents64 straight into one buffer: a large one keeps the system calls few
// for a huge directory; it lives only while the directory is read.
constexpr std::size_t READ_BUFFER_BYTES = 256 * 1024;

// The word of a listed name: its kind in the top two bits; then whether its
// real name is kept in long_names; then either that real name's number there
// (in the order read) or, for a real name its short name spells but for case,
// which of its letters are lower case (bit i for byte i). Sorting by name and
// then by the word puts names that stand twice in the order they were read:
// the one not kept apart is the first read of them.
constexpr std::uint32_t KIND_SHIFT = 30;
constexpr std::uint32_t KEPT_APART = 1u << 29;
constexpr std::uint32_t ORDER_MASK = (1u << KIND_SHIFT) - 1;

DosEntryKind kind_of(const DosListedName& listed) { return static_cast<DosEntryKind>(listed.word >> KIND_SHIFT); }

std::string_view name_of(const DosListedName& listed) {
  return std::string_view(listed.name, strnlen(listed.name, DOS_SHORT_NAME_MAX));
}

// A short name's bytes are compared and hashed as two words: its first 8 and
// its last 4.
constexpr std::size_t HEAD_BYTES = sizeof(std::uint64_t);
static_assert(HEAD_BYTES + sizeof(std::uint32_t) == DOS_SHORT_NAME_MAX);

template <typename Word>
Word big_endian_word(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof(Word) == 8)
      word = __builtin_bswap64(word);
    else
      word = __builtin_bswap32(word);
  }
  return word;
}

// Byte order of the names (as C's strcmp compares them), then the order read:
// sorting a million names is mostly this.
bool comes_before(const DosListedName& a, const DosListedName& b) {
  const auto a_head = big_endian_word<std::uint64_t>(a.name);
  const auto b_head = big_endian_word<std::uint64_t>(b.name);
  if (a_head != b_head) return a_head < b_head;
  const auto a_tail = big_endian_word<std::uint32_t>(a.name + HEAD_BYTES);
  const auto b_tail = big_endian_word<std::uint32_t>(b.name + HEAD_BYTES);
  if (a_tail != b_tail) return a_tail < b_tail;
  return (a.word & ORDER_MASK) < (b.word & ORDER_MASK);
}

// A trailing dot goes, but not from "." or "..".
std::string_view without_trailing_dot(std::string_view name) {
  if (name.empty() || name.back() != '.' || name == "." || name == "..") return name;
  return name.substr(0, name.size() - 1);
}

// The start of a name DOSBox looks at when it gives a new alias: up to 8
// characters before its first dot.
struct AliasQuery {
  std::string_view name;
  std::size_t name_part;
};

AliasQuery alias_query(std::string_view name) {
  return {name, std::min(name.find('.') == std::string_view::npos ? name.size() : name.find('.'), DOS_BASE_MAX)};
}

// How DOSBox compares a name wanting an alias with an alias already given. It
// compares the alias's start only, the part before its "~", so "VORBY-~1.EGG"
// is alike every name that begins "VORBY-", whatever follows. But where the
// name part (at most 8) is longer than that start with the alias's "~" and
// number, it compares as much of the name as an alias with a number of that
// size would keep of it: "AB~1" is alike "AB" and not "ABCDEFGHIJ" (whose
// start with one digit would be "ABCDEF").
int compare_with_alias(const AliasQuery& query, const DosAlias& alias) {
  const std::string_view name = dos_alias_name(alias);
  if (alias.tilde >= name.size()) return dos_compare_text(query.name, name);  // an alias has its "~" (a real name may not)
  const std::size_t number_length = alias.number_size;
  std::size_t count = alias.tilde;
  if (query.name_part > count + number_length) count = query.name_part - number_length;
  return dos_compare_text(query.name, name, count);
}

// The aliases given so far that share a start (the part before their "~"):
// how many, how many characters their "~" and number take, and which of them
// comes last in DOSBox's order.
struct AliasStart {
  std::uint64_t key = 0;  // the start's bytes and its length + 1 in the top byte; 0 for an empty slot
  std::uint32_t count = 0;
  std::uint32_t last = 0;          // its place in the order made (DosAliases::made)
  std::uint16_t number_sizes = 0;  // bit n when one takes n characters
};

// The state of naming one directory: every short name given so far (to tell
// a name that is taken) and the aliases, counted by their starts.
struct Namer {
  std::vector<std::uint32_t> slots;  // open addressing: index + 1 of a listed name and a tag (Probe), 0 for none
  DosAliases aliases;
  std::vector<AliasStart> starts;  // open addressing
  std::size_t starts_used = 0;
  std::vector<std::uint64_t> start_sieve;  // see sieve_bit
  std::uint8_t start_lengths = 0;  // bit n when a start of n characters is among them
  std::string upper;               // the name being named, upper-cased: room kept from one to the next
  // The hashed names (dos_hashed_name.h) of the entries read so far, by the
  // 15 bits of hash they show: index + 1 of the last entry read with those
  // bits, and for each entry the one before it. Filled only once a name
  // shaped like a hashed name comes, as far as the entries read by then.
  std::vector<std::uint32_t> hashed_last;
  std::vector<std::uint32_t> hashed_before;
};

// Every bit of the name stirred into the low bits the table's mask keeps
// (names of a huge directory often differ only in a digit or two).
std::uint64_t hash_of(const char* name) {
  std::uint64_t x = big_endian_word<std::uint64_t>(name) * 0x9E3779B97F4A7C15ull ^
                    big_endian_word<std::uint32_t>(name + HEAD_BYTES);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

void pad(char* out, std::string_view name) {
  std::memset(out, 0, DOS_SHORT_NAME_MAX);
  std::memcpy(out, name.data(), std::min(name.size(), DOS_SHORT_NAME_MAX));
}

// A slot holds index + 1 of a listed name in its low bits, as many as the
// table has slots (index + 1 stays below their number), and more bits of the
// name's hash above them: most names met on the way to a slot are told apart
// by those, without a look at the listed name, which lies anywhere in memory.
struct Probe {
  std::size_t slot;
  std::uint32_t tag;  // what the slot holds above the index for this name
};

// The slot of a short name in the namer's table: the one holding it, or the
// empty one where it would go.
Probe slot_of(const Namer& namer, const std::vector<DosListedName>& names, const char* padded) {
  const std::size_t mask = namer.slots.size() - 1;
  const auto index_mask = static_cast<std::uint32_t>(mask);
  const std::uint64_t hash = hash_of(padded);
  const auto tag = static_cast<std::uint32_t>(hash >> 32) & ~index_mask;
  std::size_t slot = hash & mask;
  for (;; slot = (slot + 1) & mask) {
    const std::uint32_t held = namer.slots[slot];
    if (held == 0) break;
    if ((held & ~index_mask) == tag &&
        std::memcmp(names[(held & index_mask) - 1].name, padded, DOS_SHORT_NAME_MAX) == 0)
      break;
  }
  return {slot, tag};
}

void make_room(Namer& namer, const std::vector<DosListedName>& names) {
  // At most three quarters full: linear probing stays short, the table small.
  // Counted by the names listed, a few of which are not in it (a short name
  // standing twice), so that every index fits below the tags.
  if (names.size() * 4 <= namer.slots.size() * 3) return;
  std::vector<std::uint32_t> grown(std::max<std::size_t>(namer.slots.size() * 2, 1024), 0);
  namer.slots.swap(grown);
  const auto old_mask = static_cast<std::uint32_t>(grown.size() - 1);
  for (std::uint32_t entry : grown) {
    if (entry == 0) continue;
    const std::uint32_t number = entry & old_mask;
    const Probe probe = slot_of(namer, names, names[number - 1].name);
    namer.slots[probe.slot] = probe.tag | number;
  }
}

bool is_taken(const Namer& namer, const std::vector<DosListedName>& names, std::string_view name) {
  if (namer.slots.empty() || name.size() > DOS_SHORT_NAME_MAX) return false;
  char padded[DOS_SHORT_NAME_MAX];
  pad(padded, name);
  return namer.slots[slot_of(namer, names, padded).slot] != 0;
}

// Marks the short name of the name last pushed to `names` as taken; false when
// an entry read before had taken it already. Inline: it runs for every entry
// of a directory whose names need aliases, from two places.
inline bool mark_taken(Namer& namer, const std::vector<DosListedName>& names) {
  make_room(namer, names);
  const Probe probe = slot_of(namer, names, names.back().name);
  if (namer.slots[probe.slot] != 0) return false;
  namer.slots[probe.slot] = probe.tag | static_cast<std::uint32_t>(names.size());
  return true;
}

// The key of a start of at most 6 characters (a start never holds more).
std::uint64_t start_key(std::string_view start) {
  std::uint64_t key = static_cast<std::uint64_t>(start.size() + 1) << 56;
  for (std::size_t i = 0; i < start.size(); ++i) key |= static_cast<std::uint64_t>(static_cast<unsigned char>(start[i])) << (8 * i);
  return key;
}

std::size_t start_hash(std::uint64_t key) {
  const std::uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed ^ (mixed >> 29));
}

std::size_t start_slot(const Namer& namer, std::uint64_t key) {
  const std::size_t mask = namer.starts.size() - 1;
  std::size_t slot = start_hash(key) & mask;
  while (namer.starts[slot].key != 0 && namer.starts[slot].key != key) slot = (slot + 1) & mask;
  return slot;
}

// A bit of the sieve for a start: clear when no alias has that start. The
// sieve, a byte for each slot of the table, stays in the cache where the
// table does not.
std::size_t sieve_bit(const Namer& namer, std::uint64_t key) {
  return (start_hash(key) >> 7) & (namer.start_sieve.size() * 64 - 1);
}

void sift(Namer& namer, std::uint64_t key) {
  const std::size_t bit = sieve_bit(namer, key);
  namer.start_sieve[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

const AliasStart* find_start(const Namer& namer, std::string_view start) {
  if (!(namer.start_lengths & (1u << start.size()))) return nullptr;
  const std::uint64_t key = start_key(start);
  const std::size_t bit = sieve_bit(namer, key);
  if (!(namer.start_sieve[bit / 64] & (std::uint64_t{1} << (bit % 64)))) return nullptr;
  const AliasStart& found = namer.starts[start_slot(namer, key)];
  return found.key != 0 ? &found : nullptr;
}

// Counts the alias last made among its start's.
void count_start(Namer& namer) {
  const auto id = static_cast<std::uint32_t>(namer.aliases.made.size() - 1);
  const DosAlias& alias = namer.aliases.made[id];
  if ((namer.starts_used + 1) * 2 > namer.starts.size()) {  // at most half full
    std::vector<AliasStart> grown(std::max<std::size_t>(namer.starts.size() * 2, 64));
    namer.starts.swap(grown);
    namer.start_sieve.assign(namer.starts.size() / 8, 0);
    for (const AliasStart& start : grown) {
      if (start.key == 0) continue;
      namer.starts[start_slot(namer, start.key)] = start;
      sift(namer, start.key);
    }
  }
  const std::uint64_t key = start_key(dos_alias_name(alias).substr(0, alias.tilde));
  namer.start_lengths = static_cast<std::uint8_t>(namer.start_lengths | 1u << alias.tilde);
  AliasStart& start = namer.starts[start_slot(namer, key)];
  if (start.key == 0) {
    start = AliasStart{key, 0, id, 0};
    ++namer.starts_used;
    sift(namer, key);
  }
  // As DOSBox places a new alias after every one it does not sort before.
  if (!dos_alias_before(alias, namer.aliases.made[start.last])) start.last = id;
  ++start.count;
  start.number_sizes = static_cast<std::uint16_t>(start.number_sizes | 1u << alias.number_size);
}

// True when a listed name may be a hashed name; the fifth character, a "~"
// in every hashed name, rules out almost every other name at once.
bool hashed_shape(const DosListedName& listed) { return listed.name[4] == '~' && dos_hashed_shape(name_of(listed)); }

// The 15 bits a hashed name shows, from its three hash characters.
std::uint32_t hashed_bits(std::string_view hashed) {
  constexpr std::string_view CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  std::uint32_t bits = 0;
  for (std::size_t i = DOS_BASE_MAX - 3; i < DOS_BASE_MAX; ++i)
    bits = bits << 5 | static_cast<std::uint32_t>(CHARACTERS.find(hashed[i]));
  return bits;
}

// True when an entry read before gives `name` as its hashed name: DOSBox
// takes a name as given when any entry has it as its short name or its
// hashed name ("CRYS~MZA.EGG", read after "Crystal Hen Caves.egg", gets an
// alias). Few names have the shape: only for those are the entries read so
// far hashed, each once.
bool hashed_name_taken(Namer& namer, const DosListing& listing, std::string_view name) {
  if (!dos_hashed_shape(name)) return false;
  if (namer.hashed_last.empty()) namer.hashed_last.assign(std::size_t{1} << 15, 0);
  for (std::size_t i = namer.hashed_before.size(); i < listing.names.size(); ++i) {
    const std::uint32_t bits = hashed_bits(dos_hashed_name(dos_listing_real_name(listing, i)));
    namer.hashed_before.push_back(namer.hashed_last[bits]);
    namer.hashed_last[bits] = static_cast<std::uint32_t>(i + 1);
  }
  for (std::uint32_t entry = namer.hashed_last[hashed_bits(name)]; entry != 0; entry = namer.hashed_before[entry - 1]) {
    if (dos_hashed_name(dos_listing_real_name(listing, entry - 1)) == name) return true;
  }
  return false;
}


// ALL_OF_ONE_START: the alike ones are all the aliases of one start of 6
// characters, the name's only start that aliases have (see alike_aliases).
enum class Alike { NONE, ALL, ALL_OF_ONE_START, SOME };

// Whether none, all or some of the aliases compare alike with a name wanting
// one (compare_with_alias gives 0). Alike ones have the name's own first
// characters as their start; of those, an alias whose "~" and number take
// enough room compares its start only, and one whose take less compares the
// name's "~" with its own, which tells no more than "some" when the name
// has a "~" there.
//
// Where the alike ones are all the aliases of the name's first 6 characters,
// and no shorter start of the name has aliases, DOSBox's halving lands among
// them and walks to their last, as where all are alike: no other alias sorts
// between them and the name (its start would have to begin with those 6
// characters, and a start holds at most 6), so every alias before them
// compares above 0 and every one after below. That alias's start is
// `only_start` then. Names that differ early are mostly of this kind.
Alike alike_aliases(const Namer& namer, const AliasQuery& query, const AliasStart*& only_start) {
  std::size_t alike = 0;
  std::size_t starts = 0;
  const AliasStart* all_alike_start = nullptr;
  const std::string_view name = query.name;
  for (std::size_t length = 0; length <= std::min(name.size(), DOS_ALIAS_START_MAX); ++length) {
    if (length > 0 && name[length - 1] == '~') break;  // no start holds a "~"
    const AliasStart* start = find_start(namer, name.substr(0, length));
    if (start == nullptr) continue;
    ++starts;
    const auto least = static_cast<std::size_t>(std::countr_zero(start->number_sizes));
    const auto most = static_cast<std::size_t>(std::bit_width(start->number_sizes)) - 1;
    if (length + least >= query.name_part) {
      alike += start->count;
      if (length == DOS_ALIAS_START_MAX) all_alike_start = start;
    } else if (length + most >= query.name_part || name[length] == '~') {
      return Alike::SOME;
    }
  }
  if (alike == 0) return Alike::NONE;
  if (alike == namer.aliases.made.size()) return Alike::ALL;
  if (starts == 1 && all_alike_start != nullptr) {
    only_start = all_alike_start;
    return Alike::ALL_OF_ONE_START;
  }
  return Alike::SOME;
}

// The aliases of one start of a name: their places in DOSBox's order (one
// stretch of it, as they all begin with the start and "~").
struct AliasGroup {
  std::size_t length;  // of the start
  std::size_t first;
  std::size_t end;
  std::uint16_t number_sizes;
};

struct AliasSearch {
  AliasQuery query;
  AliasGroup groups[DOS_ALIAS_START_MAX + 1];  // the starts of the name that aliases have, of 0 to 6 characters
  std::size_t group_count = 0;
};

const AliasGroup* group_at(const AliasSearch& search, std::size_t place) {
  for (std::size_t i = 0; i < search.group_count; ++i)
    if (place >= search.groups[i].first && place < search.groups[i].end) return &search.groups[i];
  return nullptr;
}

bool alike_at(const DosAliases& aliases, const AliasSearch& search, std::size_t place) {
  return compare_with_alias(search.query, dos_aliases_at(aliases, place)) == 0;
}

// The first place from `from` on in a group whose alias is not alike the name
// (the group's end when none). Of an alias whose "~" and number take enough
// room only the start is compared, so it is alike; one whose take less is
// alike only when it has the name's first characters up to where DOSBox stops
// comparing, and those that have them stand together.
std::size_t first_unlike(const DosAliases& aliases, const AliasSearch& search, const AliasGroup& group,
                         std::size_t from) {
  std::size_t end = group.end;
  for (std::size_t size = 2; size < 16; ++size) {
    if (!(group.number_sizes & (1u << size)) || group.length + size >= search.query.name_part) continue;
    std::size_t place = dos_aliases_next_of_size(aliases, from, size);
    if (place < end && alike_at(aliases, search, place)) {
      const std::string_view compared = search.query.name.substr(0, search.query.name_part - size);
      place = dos_aliases_next_of_size(aliases, std::max(from, dos_aliases_through_prefix(aliases, compared)), size);
    }
    end = std::min(end, place);
  }
  return end;
}

// DOSBox's search, step for step where it looks at an alias alike the name.
// DOSBox halves its sorted aliases with the comparison above until a probe
// compares alike, and then walks on from there while the next alias is alike:
// the last it passes gives the number. Alike aliases need not stand together
// ("VORBY-~9.EGG" and "VORBY~10.EGG" are both alike "VORBY-EPISODE-10.EGG",
// and "VORBY0~1.EGG", which is not, sorts between them), so which run the
// halving lands in, and so the number, depends on every alias given so far:
// the halving's bounds and middles here are DOSBox's own.
// An alias not alike the name sorts before it, where DOSBox's comparison is
// above 0, or after it, below 0; so where a probe lands on one of those, the
// way on follows from where the name would stand, and only the aliases of
// the name's starts are looked at.
std::uint32_t searched_alias_number(Namer& namer, const AliasQuery& query) {
  DosAliases& aliases = namer.aliases;
  dos_aliases_order(aliases);
  AliasSearch search{query, {}, 0};
  const std::string_view name = query.name;
  for (std::size_t length = 0; length <= std::min(name.size(), DOS_ALIAS_START_MAX); ++length) {
    if (length > 0 && name[length - 1] == '~') break;
    const AliasStart* start = find_start(namer, name.substr(0, length));
    if (start == nullptr) continue;
    const std::size_t first = dos_aliases_before(aliases, std::string(name.substr(0, length)) + "~");
    search.groups[search.group_count++] = {length, first, first + start->count, start->number_sizes};
  }
  const std::size_t name_place = dos_aliases_before(aliases, name);

  long low = 0;
  long high = static_cast<long>(aliases.made.size()) - 1;
  std::size_t landed = aliases.made.size();
  while (low <= high) {
    const long middle = (low + high) / 2;
    const auto place = static_cast<std::size_t>(middle);
    int order;
    if (group_at(search, place) != nullptr)
      order = compare_with_alias(query, dos_aliases_at(aliases, place));
    else
      order = place < name_place ? 1 : -1;
    if (order > 0) {
      low = middle + 1;
    } else if (order < 0) {
      high = middle - 1;
    } else {
      landed = place;
      break;
    }
  }
  if (landed == aliases.made.size()) return 1;

  // Then on while alike, as DOSBox walks on: through its group, and into a
  // group right after it. The run ends at the first alias not alike, though
  // alike ones may stand further on, and its last alias is the last by name,
  // not by number ("GAME~9" sorts after "GAME~10"): so the number need not be
  // one more than the highest, and repeats (16 case variants of "game" read
  // in turn make "GAME~10" six times).
  std::size_t place = landed;
  std::size_t end;
  for (;;) {
    const AliasGroup& group = *group_at(search, place);
    end = first_unlike(aliases, search, group, place + 1);
    if (end < group.end || group_at(search, group.end) == nullptr || !alike_at(aliases, search, group.end)) break;
    place = group.end;
  }
  return dos_aliases_at(aliases, end - 1).number + 1;
}

// The number for a new alias of `name`: one more than the number of the last
// alias in a run that DOSBox's halving lands in; 1 when none. The counts by
// start answer first where they can, for the same number the halving gives:
// with no alike alias the halving lands nowhere; with all of them alike its
// first probe lands, and the walk goes on to the alias last in the order; with
// those of one start alike, it lands among them and goes on to their last.
std::uint32_t next_alias_number(Namer& namer, std::string_view name) {
  const AliasQuery query = alias_query(name);
  const AliasStart* only_start = nullptr;
  switch (alike_aliases(namer, query, only_start)) {
    case Alike::NONE:
      return 1;
    case Alike::ALL:
      // The first halving lands in the one run, which ends with the last alias.
      return dos_aliases_last(namer.aliases).number + 1;
    case Alike::ALL_OF_ONE_START:
      return namer.aliases.made[only_start->last].number + 1;
    case Alike::SOME:
      break;
  }
  return searched_alias_number(namer, query);
}

// Kept as DOSBox keeps them: a new alias goes after every one it does not sort
// before, placed by the alias as made, though a trailing dot is then taken
// from it.
void keep_alias(Namer& namer, std::string_view made, std::uint32_t number) {
  const DosAlias alias = dos_alias_of(made, number);
  dos_aliases_add(namer.aliases, alias);
  count_start(namer);
}

// Gives the next entry read its short name, and lists it. The steps are
// DOSBox's, in its order; each one works on what the one before left.
void name_entry(Namer& namer, DosListing& listing, std::string_view real_name, DosEntryKind kind) {
  // DOSBox upper-cases a to z (no other byte) and drops every space; a space
  // dropped asks for an alias even where what is left would fit 8.3 ("a b.egg"
  // is "AB~1.EGG", and "ab.egg" read after it keeps "AB.EGG").
  std::string& upper = namer.upper;
  upper.clear();
  bool needs_alias = false;
  for (char c : real_name) {
    if (c == ' ')
      needs_alias = true;
    else
      upper += dos_upper(c);
  }
  // Where the text from the first dot is longer than a dot and 3 (".local",
  // "x.eggs", "a.b.egg"), DOSBox asks for an alias and drops the name's
  // leading dots: only then, so ".ab" stays ".AB" while ".local" is "LOCAL~1".
  // The dots must go before the name part is measured, and the alias is made.
  std::string_view name = upper;
  if (const std::size_t dot = name.find('.');
      dot != std::string_view::npos && name.size() - dot > 1 + DOS_EXTENSION_MAX) {
    name.remove_prefix(std::min(name.find_first_not_of('.'), name.size()));
    needs_alias = true;
  }
  // A name part (up to the first dot) over 8 asks for one too.
  const std::size_t dot = name.find('.');
  const std::size_t base_length = dot == std::string_view::npos ? name.size() : dot;
  if (base_length > DOS_BASE_MAX) needs_alias = true;
  // Last, a name that fits is looked up, without a trailing dot, among the
  // short names given so far in the directory, aliases included: DOSBox names
  // the entries as it reads them, so the first read of names that are the
  // same to DOS keeps the name and each later one gets an alias.
  // A hashed name of an entry read before takes the name as well.
  if (!needs_alias) {
    needs_alias = is_taken(namer, listing.names, without_trailing_dot(name)) ||
                  hashed_name_taken(namer, listing, without_trailing_dot(name));
  }

  std::string_view short_name = name;
  char made[DOS_SHORT_NAME_MAX + 16];
  if (needs_alias) {
    // The number comes from the aliases given before this one only.
    const std::uint32_t number = next_alias_number(namer, name);
    char digits[16];
    const std::size_t digit_count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    // The alias: as much of the name part as leaves room in 8 for "~" and the
    // number (so "LONGNA~9" is followed by "LONGN~10"), then the last
    // extension, not the first ("a.b.egg" is "A~1.EGG"), cut to a dot and 3,
    // and all of it cut to 12. Past 999999 no letter of the name is left.
    const std::size_t room = digit_count + 1 < DOS_BASE_MAX ? DOS_BASE_MAX - digit_count - 1 : 0;
    const std::size_t kept = base_length + digit_count + 1 > DOS_BASE_MAX ? room : base_length;
    std::size_t length = kept;
    std::memcpy(made, name.data(), kept);
    made[length++] = '~';
    std::memcpy(made + length, digits, digit_count);
    length += digit_count;
    if (dot != std::string_view::npos) {
      const std::string_view extension = name.substr(name.rfind('.'), 1 + DOS_EXTENSION_MAX);
      std::memcpy(made + length, extension.data(), extension.size());
      length += extension.size();
    }
    short_name = std::string_view(made, std::min(length, DOS_SHORT_NAME_MAX));
    // Kept before its trailing dot goes ("LONGNAMEXYZ." makes "LONGNA~1."):
    // DOSBox places the new alias among its aliases by the name as made.
    keep_alias(namer, short_name, number);
  }
  // The short name never ends in a dot, "." and ".." apart; a name ending in
  // two dots keeps one ("NAME.." is "NAME."), as DOSBox drops only the last.
  short_name = without_trailing_dot(short_name);

  DosListedName listed{};
  pad(listed.name, short_name);
  std::uint32_t word = static_cast<std::uint32_t>(kind) << KIND_SHIFT;
  bool spelt = !needs_alias && real_name.size() == short_name.size();
  std::uint32_t lower_case = 0;
  for (std::size_t i = 0; spelt && i < real_name.size(); ++i) {
    if (dos_upper(real_name[i]) != short_name[i]) spelt = false;
    if (real_name[i] != short_name[i]) lower_case |= 1u << i;
  }
  if (spelt) {
    word |= lower_case;
  } else {
    word |= KEPT_APART | static_cast<std::uint32_t>(listing.long_name_starts.size());
    listing.long_name_starts.push_back(static_cast<std::uint32_t>(listing.long_names.size()));
    listing.long_names.append(real_name);
    listing.long_names.push_back('\0');
  }
  listed.word = word;
  listing.names.push_back(listed);
  // An alias can spell a real name read before it ("LONGNA~1.EGG" beside
  // "longname-01.egg"): the name then stands twice, and is taken either way.
  mark_taken(namer, listing.names);
}

// Most names need no alias: at most 12 characters, no space, a name part of
// at most 8 and the rest from the first dot at most 4, no trailing dot. Their
// record, when the name is one of them (and no other entry takes its short name).
std::optional<DosListedName> plain_record(std::string_view real_name, DosEntryKind kind) {
  const bool dot_entry = real_name == "." || real_name == "..";  // they keep their dots
  if (real_name.empty() || real_name.size() > DOS_SHORT_NAME_MAX || (real_name.back() == '.' && !dot_entry))
    return std::nullopt;
  DosListedName listed{};
  std::uint32_t lower_case = 0;
  std::size_t dot = real_name.size();
  for (std::size_t i = 0; i < real_name.size(); ++i) {
    const char c = real_name[i];
    if (c == ' ') return std::nullopt;
    if (c == '.' && dot == real_name.size()) dot = i;
    listed.name[i] = dos_upper(c);
    if (listed.name[i] != c) lower_case |= 1u << i;
  }
  if (dot > DOS_BASE_MAX || real_name.size() - dot > 1 + DOS_EXTENSION_MAX) return std::nullopt;
  listed.word = (static_cast<std::uint32_t>(kind) << KIND_SHIFT) | lower_case;
  return listed;  // "." and "..": a dot at 0, at most 2 from it
}

// Names the next entry read as DOSBox does: straight when it needs no alias and
// its short name is not taken yet.
void add_entry(Namer& namer, DosListing& listing, std::string_view real_name, DosEntryKind kind) {
  if (const std::optional<DosListedName> plain = plain_record(real_name, kind);
      plain && !(hashed_shape(*plain) && hashed_name_taken(namer, listing, name_of(*plain)))) {
    listing.names.push_back(*plain);
    if (mark_taken(namer, listing.names)) return;
    listing.names.pop_back();  // taken: an alias after all
  }
  name_entry(namer, listing, real_name, kind);
}

void finish(DosListing& listing) {
  std::sort(listing.names.begin(), listing.names.end(),
            [](const DosListedName& a, const DosListedName& b) { return comes_before(a, b); });
}

// d_type spares a stat for most entries; only links and unknown types need one.
// Like DOSBox, a link counts as what it leads to.
DosEntryKind kind_of_entry(int dir_fd, const dirent64& entry) {
  switch (entry.d_type) {
    case DT_DIR:
      return DosEntryKind::DIRECTORY;
    case DT_LNK:
    case DT_UNKNOWN: {
      struct stat status{};
      if (fstatat(dir_fd, entry.d_name, &status, 0) != 0) return DosEntryKind::MISSING;
      return S_ISDIR(status.st_mode) ? DosEntryKind::DIRECTORY : DosEntryKind::PLAIN;
    }
    default:
      return DosEntryKind::PLAIN;
  }
}

// Room for the names at once, guessed from the directory's size (every entry
// takes at least 16 bytes of it on ext4), so the records are not copied as they
// grow: pages only count once written. Only a guess: without the memory for it
// the records grow as they are read.
void reserve_for_directory(int dir_fd, DosListing& listing) {
  constexpr std::size_t MOST_RESERVED = std::size_t{1} << 22;
  struct stat directory{};
  if (fstat(dir_fd, &directory) != 0 || directory.st_size <= 0) return;
  try {
    listing.names.reserve(
        std::min(static_cast<std::size_t>(directory.st_size) / sizeof(DosListedName), MOST_RESERVED));
  } catch (const std::bad_alloc&) {
  }
}

enum class ReadOutcome { DONE, UNREADABLE, NEEDS_ALIASES };

// Reads the directory from its start into the listing (in the order read).
// With a namer, every entry is named as DOSBox names it; without one, only
// names that need no alias are taken, and the first that does ends the reading.
ReadOutcome read_entries(DosListing& listing, int dir_fd, Namer* namer) {
  reserve_for_directory(dir_fd, listing);
  if (lseek(dir_fd, 0, SEEK_SET) != 0) return ReadOutcome::UNREADABLE;
  const std::unique_ptr<char[]> buffer(new char[READ_BUFFER_BYTES]);
  for (;;) {
    const ssize_t got = getdents64(dir_fd, buffer.get(), READ_BUFFER_BYTES);
    if (got < 0) return ReadOutcome::UNREADABLE;
    if (got == 0) return ReadOutcome::DONE;
    for (ssize_t offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + offset);
      offset += entry->d_reclen;
      const DosEntryKind kind = kind_of_entry(dir_fd, *entry);
      if (namer != nullptr) {
        add_entry(*namer, listing, entry->d_name, kind);
      } else if (const std::optional<DosListedName> plain = plain_record(entry->d_name, kind);
                 plain && !hashed_shape(*plain)) {  // a hashed name may take a name of that shape
        listing.names.push_back(*plain);
      } else {
        return ReadOutcome::NEEDS_ALIASES;
      }
    }
  }
}

// True when two listed names are the same short name (in a finished listing, side by side).
bool has_twins(const DosListing& listing) {
  for (std::size_t i = 1; i < listing.names.size(); ++i) {
    if (std::memcmp(listing.names[i - 1].name, listing.names[i].name, DOS_SHORT_NAME_MAX) == 0) return true;
  }
  return false;
}

}  // namespace

bool dos_listing_read(DosListing& listing, int dir_fd) {
  // First as if no name needed an alias, as in most directories: no table of
  // names is needed then. A name that needs one, or two that DOS takes for one
  // another, and the directory is read again, every entry named as DOSBox names
  // it in the order read.
  listing = DosListing{};
  ReadOutcome outcome = read_entries(listing, dir_fd, nullptr);
  if (outcome != ReadOutcome::NEEDS_ALIASES) {
    finish(listing);
    listing.whole = outcome == ReadOutcome::DONE;
    if (!listing.whole || !has_twins(listing)) return listing.whole;
  }
  listing = DosListing{};
  Namer namer;
  outcome = read_entries(listing, dir_fd, &namer);
  finish(listing);
  listing.whole = outcome == ReadOutcome::DONE;
  return listing.whole;
}

DosListing dos_listing_of(const std::vector<std::pair<std::string, DosEntryKind>>& entries_in_read_order) {
  DosListing listing;
  Namer namer;
  for (const auto& [name, kind] : entries_in_read_order) add_entry(namer, listing, name, kind);
  finish(listing);
  listing.whole = true;
  return listing;
}

// DOSBox's search by halves over the names in their order: where a short name
// stands twice, which of the two it lands on is what DOS opens.
std::optional<std::size_t> dos_listing_find(const DosListing& listing, std::string_view dos_name) {
  const std::string_view wanted = without_trailing_dot(dos_name);
  if (wanted.size() > DOS_SHORT_NAME_MAX) return std::nullopt;
  char padded[DOS_SHORT_NAME_MAX];
  pad(padded, wanted);
  long low = 0;
  long high = static_cast<long>(listing.names.size()) - 1;
  while (low <= high) {
    const long middle = (low + high) / 2;
    const int order = std::memcmp(padded, listing.names[static_cast<std::size_t>(middle)].name, DOS_SHORT_NAME_MAX);
    if (order > 0)
      low = middle + 1;
    else if (order < 0)
      high = middle - 1;
    else
      return static_cast<std::size_t>(middle);
  }
  // No short name is that name: DOSBox then takes the first entry in this
  // order whose hashed name it is. Few names have the shape; for those the
  // entries are hashed one by one.
  if (!dos_hashed_shape(wanted)) return std::nullopt;
  for (std::size_t i = 0; i < listing.names.size(); ++i) {
    if (dos_hashed_name(dos_listing_real_name(listing, i)) == wanted) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> dos_listing_find_real(const DosListing& listing, std::string_view real_name) {
  for (std::size_t i = 0; i < listing.names.size(); ++i) {
    if (dos_listing_real_name(listing, i) == real_name) return i;
  }
  return std::nullopt;
}

std::string dos_listing_short_name(const DosListing& listing, std::size_t index) {
  return std::string(name_of(listing.names[index]));
}

std::string dos_listing_real_name(const DosListing& listing, std::size_t index) {
  const DosListedName& listed = listing.names[index];
  if (listed.word & KEPT_APART) {
    return std::string(listing.long_names.c_str() + listing.long_name_starts[listed.word & (KEPT_APART - 1)]);
  }
  std::string name(name_of(listed));
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (listed.word & (1u << i)) name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

DosEntryKind dos_listing_kind(const DosListing& listing, std::size_t index) { return kind_of(listing.names[index]); }
