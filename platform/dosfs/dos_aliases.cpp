// The aliases of one directory in the order DOSBox keeps them, held in a B+ tree.
//
// DOSBox keeps the aliases it gave in a list sorted by name, placing each new
// one after every alias it does not sort before (so equal ones stand in the
// order made), and its search by halves for a new alias's number probes this
// list. The tree holds the aliases' places in the order made, sorted that way.
// Every inner node knows, for each node below it, how many aliases it holds,
// its first alias and the number sizes among them; so a place is found by
// counting down the tree, a text by comparing with the first aliases, and the
// next alias of a number size by skipping what holds none.
#include "platform/dosfs/dos_aliases.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/dosfs/dos_names.h"

namespace {

constexpr std::uint32_t NONE = ~std::uint32_t{0};
// Aliases to put in the tree at once: one by one while fewer than one in this
// many of those in it, else the tree is made afresh.
constexpr std::size_t MERGE_SHARE = 64;
// The name of an alias as made.
std::string_view made_name(const DosAlias& alias) {
  return std::string_view(alias.made, alias.length + (alias.made[alias.length] == '.' ? 1 : 0));
}

// NUL-padded, the names compare as C's strcmp compares them, which is how
// DOSBox sorts its aliases: byte by byte, unsigned.
bool made_before(const DosAlias& a, const DosAlias& b) { return std::memcmp(a.made, b.made, sizeof a.made) < 0; }

// The first 8 characters of an alias, as a number that sorts as they do.
std::uint64_t head_of(const DosAlias& alias) {
  std::uint64_t head;
  std::memcpy(&head, alias.made, sizeof head);
  if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  return head;
}

// Whether an alias (its head given) sorts before alias `id`, whose head is `head`.
bool sorts_before(const DosAliases& aliases, const DosAlias& alias, std::uint64_t alias_head, std::uint64_t head,
                  std::uint32_t id) {
  if (alias_head != head) return alias_head < head;
  return made_before(alias, aliases.made[id]);
}

// The first of places `low` to `high` - 1 (aliases `ids`, their heads `heads`,
// in order) that the alias sorts before; `high` when none.
std::uint32_t first_sorted_after(const DosAliases& aliases, const DosAlias& alias, std::uint64_t alias_head,
                                 const std::uint64_t* heads, const std::uint32_t* ids, std::uint32_t low,
                                 std::uint32_t high) {
  while (low < high) {
    const std::uint32_t middle = (low + high) / 2;
    if (sorts_before(aliases, alias, alias_head, heads[middle], ids[middle]))
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

std::uint16_t size_bit(const DosAlias& alias) { return static_cast<std::uint16_t>(1u << alias.number_size); }

// What a node's parent keeps of it: how many aliases, the first, the number sizes.
struct Summary {
  std::uint32_t size = 0;
  std::uint32_t first = 0;
  std::uint64_t head = 0;
  std::uint16_t number_sizes = 0;
};

Summary summary_of(const DosAliasNode& node) {
  Summary summary;
  if (node.leaf) {
    summary.size = node.count;
    summary.first = node.entries[0];
    summary.head = node.heads[0];
    for (std::uint32_t i = 0; i < node.count; ++i) summary.number_sizes |= node.number_sizes[i];
  } else {
    summary.first = node.firsts[0];
    summary.head = node.heads[0];
    for (std::uint32_t i = 0; i < node.count; ++i) {
      summary.size += node.sizes[i];
      summary.number_sizes |= node.number_sizes[i];
    }
  }
  return summary;
}

void set_summary(DosAliasNode& parent, std::uint32_t i, const Summary& summary) {
  parent.sizes[i] = summary.size;
  parent.firsts[i] = summary.first;
  parent.heads[i] = summary.head;
  parent.number_sizes[i] = summary.number_sizes;
}

// Moves the upper half of a full node into a new node; its index.
std::uint32_t split(DosAliases& aliases, std::uint32_t index) {
  aliases.nodes.emplace_back();
  DosAliasNode& node = aliases.nodes[index];
  DosAliasNode& upper = aliases.nodes.back();
  const std::uint32_t kept = node.count / 2;
  upper.leaf = node.leaf;
  upper.count = node.count - kept;
  std::copy(node.heads + kept, node.heads + node.count, upper.heads);
  std::copy(node.entries + kept, node.entries + node.count, upper.entries);
  std::copy(node.number_sizes + kept, node.number_sizes + node.count, upper.number_sizes);
  if (!node.leaf) {
    std::copy(node.sizes + kept, node.sizes + node.count, upper.sizes);
    std::copy(node.firsts + kept, node.firsts + node.count, upper.firsts);
  }
  node.count = kept;
  return static_cast<std::uint32_t>(aliases.nodes.size() - 1);
}

// Room at place i of a node: what stands there and after moves up by one.
void open_place(DosAliasNode& node, std::uint32_t i) {
  const std::uint32_t after = node.count - i;
  std::memmove(node.heads + i + 1, node.heads + i, after * sizeof node.heads[0]);
  std::memmove(node.entries + i + 1, node.entries + i, after * sizeof node.entries[0]);
  std::memmove(node.number_sizes + i + 1, node.number_sizes + i, after * sizeof node.number_sizes[0]);
  ++node.count;
  if (node.leaf) return;  // a leaf's other columns are unused
  std::memmove(node.sizes + i + 1, node.sizes + i, after * sizeof node.sizes[0]);
  std::memmove(node.firsts + i + 1, node.firsts + i, after * sizeof node.firsts[0]);
}

// Puts alias `id` below the node, after every alias it does not sort before;
// the index of the node's new right half when it had to split, else NONE.
std::uint32_t insert_below(DosAliases& aliases, std::uint32_t index, std::uint32_t id) {
  const DosAlias& alias = aliases.made[id];
  const std::uint64_t head = head_of(alias);
  if (aliases.nodes[index].leaf) {
    DosAliasNode& leaf = aliases.nodes[index];
    // After the last it does not sort before.
    const std::uint32_t place = first_sorted_after(aliases, alias, head, leaf.heads, leaf.entries, 0, leaf.count);
    open_place(leaf, place);
    leaf.entries[place] = id;
    leaf.heads[place] = head;
    leaf.number_sizes[place] = size_bit(alias);
    return leaf.count == DOS_ALIAS_NODE_MAX ? split(aliases, index) : NONE;
  }
  std::uint32_t child = 0;
  {
    const DosAliasNode& node = aliases.nodes[index];
    // The last node below whose first alias it does not sort before.
    child = first_sorted_after(aliases, alias, head, node.heads, node.firsts, 1, node.count) - 1;
  }
  const std::uint32_t upper = insert_below(aliases, aliases.nodes[index].entries[child], id);
  DosAliasNode& node = aliases.nodes[index];  // the nodes may have moved
  if (upper == NONE) {
    ++node.sizes[child];
    node.number_sizes[child] = static_cast<std::uint16_t>(node.number_sizes[child] | size_bit(alias));
    if (sorts_before(aliases, alias, head, node.heads[child], node.firsts[child])) {
      node.firsts[child] = id;
      node.heads[child] = head;
    }
    return NONE;
  }
  set_summary(node, child, summary_of(aliases.nodes[node.entries[child]]));
  open_place(node, child + 1);
  node.entries[child + 1] = upper;
  set_summary(node, child + 1, summary_of(aliases.nodes[upper]));
  return node.count == DOS_ALIAS_NODE_MAX ? split(aliases, index) : NONE;
}

void insert(DosAliases& aliases, std::uint32_t id) {
  const std::uint32_t upper = insert_below(aliases, aliases.root, id);
  if (upper == NONE) return;
  DosAliasNode root;
  root.leaf = false;
  root.count = 2;
  root.entries[0] = aliases.root;
  root.entries[1] = upper;
  set_summary(root, 0, summary_of(aliases.nodes[aliases.root]));
  set_summary(root, 1, summary_of(aliases.nodes[upper]));
  aliases.nodes.push_back(root);
  aliases.root = static_cast<std::uint32_t>(aliases.nodes.size() - 1);
}

// An alias's place in the order made, with its head to sort by.
struct Keyed {
  std::uint64_t head;
  std::uint32_t id;
  std::uint16_t number_size;  // its bit
};

// Every alias below a node, in order.
void collect(const DosAliases& aliases, std::uint32_t index, std::vector<Keyed>& order) {
  const DosAliasNode& node = aliases.nodes[index];
  if (node.leaf) {
    for (std::uint32_t i = 0; i < node.count; ++i) order.push_back({node.heads[i], node.entries[i], node.number_sizes[i]});
    return;
  }
  for (std::uint32_t i = 0; i < node.count; ++i) collect(aliases, node.entries[i], order);
}

// The tree made afresh from the aliases in order, its nodes three quarters
// full so that the next ones to come in seldom split them.
void build(DosAliases& aliases, const std::vector<Keyed>& order) {
  constexpr std::uint32_t FILL = DOS_ALIAS_NODE_MAX * 3 / 4;
  aliases.nodes.clear();
  std::vector<std::uint32_t> level;
  for (std::size_t i = 0; i < order.size(); i += FILL) {
    DosAliasNode leaf;
    leaf.count = static_cast<std::uint32_t>(std::min<std::size_t>(FILL, order.size() - i));
    for (std::uint32_t j = 0; j < leaf.count; ++j) {
      leaf.entries[j] = order[i + j].id;
      leaf.heads[j] = order[i + j].head;
      leaf.number_sizes[j] = order[i + j].number_size;
    }
    aliases.nodes.push_back(leaf);
    level.push_back(static_cast<std::uint32_t>(aliases.nodes.size() - 1));
  }
  while (level.size() > 1) {
    std::vector<std::uint32_t> above;
    for (std::size_t i = 0; i < level.size(); i += FILL) {
      DosAliasNode inner;
      inner.leaf = false;
      inner.count = static_cast<std::uint32_t>(std::min<std::size_t>(FILL, level.size() - i));
      for (std::uint32_t j = 0; j < inner.count; ++j) {
        inner.entries[j] = level[i + j];
        set_summary(inner, j, summary_of(aliases.nodes[level[i + j]]));
      }
      aliases.nodes.push_back(inner);
      above.push_back(static_cast<std::uint32_t>(aliases.nodes.size() - 1));
    }
    level.swap(above);
  }
  aliases.root = level.front();
}

// How many aliases come first in DOSBox's order while `counts` holds for
// them (true for a first stretch of the order, false after it).
template <typename Counts>
std::size_t count_while(const DosAliases& aliases, Counts counts) {
  std::size_t counted = 0;
  std::uint32_t index = aliases.root;
  for (;;) {
    const DosAliasNode& node = aliases.nodes[index];
    if (node.leaf) {
      std::uint32_t i = 0;
      while (i < node.count && counts(aliases.made[node.entries[i]])) ++i;
      return counted + i;
    }
    std::uint32_t i = 0;
    while (i + 1 < node.count && counts(aliases.made[node.firsts[i + 1]])) counted += node.sizes[i++];
    if (i == 0 && !counts(aliases.made[node.firsts[0]])) return counted;
    index = node.entries[i];
  }
}

std::size_t next_below(const DosAliases& aliases, std::uint32_t index, std::size_t from, std::uint16_t bit) {
  const DosAliasNode& node = aliases.nodes[index];
  if (node.leaf) {
    for (std::size_t i = from; i < node.count; ++i)
      if (node.number_sizes[i] & bit) return i;
    return NONE;
  }
  std::size_t start = 0;
  for (std::uint32_t i = 0; i < node.count; ++i) {
    const std::size_t end = start + node.sizes[i];
    if (end > from && (node.number_sizes[i] & bit)) {
      const std::size_t found = next_below(aliases, node.entries[i], from > start ? from - start : 0, bit);
      if (found != NONE) return start + found;
    }
    start = end;
  }
  return NONE;
}

}  // namespace

// The start and number size are what DOSBox's comparison of a name with an
// alias looks at: the part before the first "~", and from it to the dot of the
// extension. Both are of the alias without its trailing dot, which DOSBox
// drops from the name after placing it; `made` keeps the dot for the placing.
DosAlias dos_alias_of(std::string_view made, std::uint32_t number) {
  DosAlias alias{};
  made = made.substr(0, sizeof alias.made - 1);
  std::memcpy(alias.made, made.data(), made.size());
  std::string_view name = made;
  if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);  // an alias is never "." or ".."
  alias.length = static_cast<std::uint8_t>(name.size());
  alias.tilde = static_cast<std::uint8_t>(std::min(name.find('~'), name.size()));
  const std::size_t number_end = name.find('.', alias.tilde);
  alias.number_size = static_cast<std::uint8_t>((number_end == std::string_view::npos ? name.size() : number_end) - alias.tilde);
  alias.number = number;
  return alias;
}

// Only the last alias in DOSBox's order is kept up to date as aliases come:
// most names wanting one need no more (see dos_aliases_order). A new alias
// that does not sort before the last goes after it, as DOSBox puts it after
// every alias it does not sort before, so it is the last now.
void dos_aliases_add(DosAliases& aliases, const DosAlias& alias) {
  aliases.made.push_back(alias);
  const auto id = static_cast<std::uint32_t>(aliases.made.size() - 1);
  if (id == 0 || !made_before(alias, aliases.made[aliases.last])) aliases.last = id;
}

bool dos_alias_before(const DosAlias& a, const DosAlias& b) { return made_before(a, b); }

const DosAlias& dos_aliases_last(const DosAliases& aliases) { return aliases.made[aliases.last]; }

// The tree catches up only when a search needs it: in most directories the
// counts of the aliases by their starts give every number (dos_listing.cpp),
// and the tree is never made.
void dos_aliases_order(DosAliases& aliases) {
  const auto made = static_cast<std::uint32_t>(aliases.made.size());
  if (aliases.in_tree == made) return;
  // Those made since, in their order (equal ones in the order made), each put
  // after every one it does not sort before: DOSBox's order. The sort is
  // stable, and the tree's go before equal new ones, so that equal ones stay
  // in the order made, as DOSBox keeps them.
  const auto before = [&](const Keyed& a, const Keyed& b) {
    return sorts_before(aliases, aliases.made[a.id], a.head, b.head, b.id);
  };
  std::vector<Keyed> pending(made - aliases.in_tree);
  for (std::uint32_t i = 0; i < pending.size(); ++i) {
    const std::uint32_t id = aliases.in_tree + i;
    pending[i] = {head_of(aliases.made[id]), id, size_bit(aliases.made[id])};
  }
  std::stable_sort(pending.begin(), pending.end(), before);
  // A few go in one by one; many, and the tree is made afresh from the two
  // orders merged, which costs a pass over the tree, paid for by them.
  if (!aliases.nodes.empty() && pending.size() * MERGE_SHARE < aliases.in_tree) {
    for (const Keyed& keyed : pending) insert(aliases, keyed.id);
  } else {
    std::vector<Keyed> order;
    order.reserve(made);
    if (!aliases.nodes.empty()) collect(aliases, aliases.root, order);
    const auto kept = static_cast<std::ptrdiff_t>(order.size());
    order.insert(order.end(), pending.begin(), pending.end());
    // Alike ones: those in the tree were made first, and stay first.
    std::inplace_merge(order.begin(), order.begin() + kept, order.end(), before);
    build(aliases, order);
  }
  aliases.in_tree = made;
}

const DosAlias& dos_aliases_at(const DosAliases& aliases, std::size_t place) {
  std::uint32_t index = aliases.root;
  for (;;) {
    const DosAliasNode& node = aliases.nodes[index];
    if (node.leaf) return aliases.made[node.entries[place]];
    std::uint32_t i = 0;
    while (place >= node.sizes[i]) place -= node.sizes[i++];
    index = node.entries[i];
  }
}

std::size_t dos_aliases_before(const DosAliases& aliases, std::string_view text) {
  return count_while(aliases, [text](const DosAlias& alias) { return dos_compare_text(made_name(alias), text) < 0; });
}

std::size_t dos_aliases_through_prefix(const DosAliases& aliases, std::string_view prefix) {
  return count_while(aliases, [prefix](const DosAlias& alias) {
    return dos_compare_text(made_name(alias), prefix, prefix.size()) <= 0;
  });
}

std::size_t dos_aliases_next_of_size(const DosAliases& aliases, std::size_t from, std::size_t number_size) {
  const std::size_t found = next_below(aliases, aliases.root, from, static_cast<std::uint16_t>(1u << number_size));
  return found == NONE ? aliases.made.size() : found;
}
