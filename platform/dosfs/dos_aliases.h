// The aliases DOSBox has given in one directory ("VORBY-~1.EGG"), in the order
// DOSBox keeps them: by the names as made (a trailing dot, dropped from the
// alias afterwards, placed it), alike ones in the order made. Kept in the order
// made; when the order is asked for, those made since are put in a tree that
// counts them, so that the alias at a place, and the place of a name, are
// found in logarithmic time however the aliases came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/dosfs/dos_names.h"

// An alias keeps at most 6 characters of the name before its "~": the "~"
// and at least one digit take the rest of the 8 of a name part.
constexpr std::size_t DOS_ALIAS_START_MAX = DOS_BASE_MAX - 2;

struct DosAlias {
  char made[DOS_SHORT_NAME_MAX + 1];  // as made, NUL-padded: with the trailing dot that placed it, if any
  std::uint8_t length;                // of the alias itself: without that dot
  std::uint8_t tilde;                 // where its first "~" stands: the part before it is its start
  std::uint8_t number_size;           // how many characters its "~" and number take
  std::uint32_t number;
};

DosAlias dos_alias_of(std::string_view made, std::uint32_t number);
inline std::string_view dos_alias_name(const DosAlias& alias) { return std::string_view(alias.made, alias.length); }

constexpr std::size_t DOS_ALIAS_NODE_MAX = 32;

// A node of the tree: a leaf holds aliases (their places in the order made)
// and the number size of each (bit n for size n), an inner node other nodes,
// with how many aliases lie below each, the first of them, and which number
// sizes they have. The first 8
// characters of each alias (of each first alias), as a number that sorts as
// they do, spare most comparisons a look at the aliases themselves.
struct DosAliasNode {
  std::uint32_t count = 0;
  bool leaf = true;
  std::uint64_t heads[DOS_ALIAS_NODE_MAX];
  std::uint32_t entries[DOS_ALIAS_NODE_MAX];
  std::uint32_t sizes[DOS_ALIAS_NODE_MAX];
  std::uint32_t firsts[DOS_ALIAS_NODE_MAX];
  std::uint16_t number_sizes[DOS_ALIAS_NODE_MAX];
};

struct DosAliases {
  std::vector<DosAlias> made;         // in the order made
  std::uint32_t last = 0;             // the alias that comes last in DOSBox's order
  std::vector<DosAliasNode> nodes;    // the tree, once the order was asked for
  std::uint32_t root = 0;
  std::uint32_t in_tree = 0;          // the first so many made are in it
};

// Whether alias `a` sorts before `b` in DOSBox's order (by the names as made).
bool dos_alias_before(const DosAlias& a, const DosAlias& b);

void dos_aliases_add(DosAliases& aliases, const DosAlias& alias);
const DosAlias& dos_aliases_last(const DosAliases& aliases);

// Puts the aliases made since the last time in the tree of the order.
void dos_aliases_order(DosAliases& aliases);

// With the order built: the alias at a place (from 0) in DOSBox's order;
// how many aliases come before a text (their names as made sort before it);
// how many come before or start with a prefix; and the first place from `from`
// on whose alias's "~" and number take `number_size` characters (the number of
// aliases when none).
const DosAlias& dos_aliases_at(const DosAliases& aliases, std::size_t place);
std::size_t dos_aliases_before(const DosAliases& aliases, std::string_view text);
std::size_t dos_aliases_through_prefix(const DosAliases& aliases, std::string_view prefix);
std::size_t dos_aliases_next_of_size(const DosAliases& aliases, std::size_t from, std::size_t number_size);
