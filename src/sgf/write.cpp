// Writing games back as SGF text.
//
// A game comes as its node tree in index form (parent vector and children
// lists, R numbering) and its property rows (node, id, value). Everything is
// checked first; then the tree is written from the root, the kept children of
// a node in list order, with an explicit stack of the forks being written, so
// that the stack depth never follows the depth of the tree.
//
// Layout: the root node starts the line "(;"; every later node goes on the
// current line when it fits in kWidth columns, else on the next line. Within
// a node, a property that does not fit on the line goes to the next one, and
// a long list of values breaks between two values. The first node after the
// root, and the node after one holding a line break, start a new line. Every variation starts on
// a line of its own, its "(" under the first node of the sequence it branches
// from, so that its nodes align one column further right; indentation stops
// growing at kMaxIndent columns. Closing parentheses follow the last node of
// their variation and wrap like nodes do.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/support.h"
#include "sgf/sgf.h"

namespace ishikor {

namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kMaxIndent = 20;
// Nodes written between two polls for a user interrupt.
constexpr std::size_t kPollNodes = std::size_t{1} << 16;
// A node with more distinct ids than this finds them through a hash table
// instead of comparing every row with every id seen before.
constexpr std::size_t kLinearGroups = 16;

// The caller's missing integer (R's NA_integer_).
constexpr int kMissing = INT_MIN;

// The pieces joined into one message.
std::string Join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) out.append(piece.data(), piece.size());
  return out;
}

std::string Number(long long value) {
  return value == kMissing ? std::string("NA") : std::to_string(value);
}

// ", but the game has 4 nodes"
std::string ButTheGameHas(std::size_t nodes) {
  return Join({", but the game has ", std::to_string(nodes), nodes == 1 ? " node" : " nodes"});
}

// Properties whose values are composed of two parts around a ":" (or are
// point lists that may hold such rectangles "aa:cc"). The first ":" of their
// values is the separator; any later one is escaped.
bool IsComposeId(std::string_view id) {
  static const std::string_view kIds[] = {"AB", "AE", "AP", "AR", "AW", "CR",
                                          "DD", "FG", "LB", "LN", "MA", "SL",
                                          "SQ", "SZ", "TB", "TR", "TW", "VW"};
  return std::binary_search(std::begin(kIds), std::end(kIds), id);
}

bool IsPropertyId(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

// A stretch of the text of a node that is written as a whole: ";" with the
// identifier and first value of a property, or one more value of it. Its
// width counts characters (UTF-8 sequences) up to its first line break.
struct Piece {
  std::size_t begin;
  std::size_t end;
  std::size_t width;       // up to the first line break, or in all
  std::size_t last_width;  // after the last line break
  bool breaks;             // holds a line break
  bool starts_property;    // holds the identifier
};

// Appends "[value]", escaped: "]" and "\" always, ":" after the first one in
// a compose value. Fills the widths of `piece` from `piece.begin`.
void AppendValue(std::string& out, std::string_view value, bool compose, Piece& piece) {
  out.push_back('[');
  bool colon_seen = !compose;
  for (const char c : value) {
    if (c == ']' || c == '\\') {
      out.push_back('\\');
    } else if (c == ':' && !compose) {
      // nothing to escape
    } else if (c == ':') {
      if (colon_seen) out.push_back('\\');
      colon_seen = true;
    }
    out.push_back(c);
  }
  out.push_back(']');
  piece.end = out.size();
  std::size_t width = 0;
  for (std::size_t i = piece.begin; i < piece.end; ++i) {
    const char c = out[i];
    if (c == '\n' || c == '\r') {
      if (!piece.breaks) piece.width = width;
      piece.breaks = true;
      width = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++width;
    }
  }
  if (piece.breaks) {
    piece.last_width = width;
  } else {
    piece.width = width;
  }
}

// Places nodes, parentheses and line breaks into the text.
class Layout {
 public:
  explicit Layout(std::string& out) : out_(out) {}

  void OpenGameTree() {
    if (column_ > 0) NewLine(0);
    out_.push_back('(');
    ++column_;
    level_ = 1;
    fresh_ = true;
    break_next_ = false;
  }

  void OpenVariation() {
    NewLine(Indent(level_));
    out_.push_back('(');
    ++column_;
    ++level_;
    fresh_ = true;
  }

  void Close() {
    if (column_ + 1 > kWidth) NewLine(Indent(level_));
    out_.push_back(')');
    ++column_;
    --level_;
    fresh_ = false;
  }

  void EndGameTree() {
    out_.push_back('\n');
    column_ = 0;
  }

  // Writes a node whose text, in `pieces` of `text`, is already escaped.
  void Node(const std::string& text, const std::vector<Piece>& pieces) {
    std::size_t width = 0;
    for (const Piece& piece : pieces) {
      width += piece.width;
      if (piece.breaks) break;
    }
    if (!fresh_ && (break_next_ || column_ + width > kWidth)) NewLine(Indent(level_));
    break_next_ = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& piece = pieces[i];
      // A property goes to the next line when it does not fit whole; a
      // value of it when that value does not fit.
      std::size_t needed = piece.width;
      if (piece.starts_property) {
        for (std::size_t j = i + 1; j < pieces.size() && !pieces[j - 1].breaks &&
                                    !pieces[j].starts_property;
             ++j) {
          needed += pieces[j].width;
        }
      }
      if (i > 0 && column_ + needed > kWidth) NewLine(Indent(level_));
      out_.append(text, piece.begin, piece.end - piece.begin);
      column_ = piece.breaks ? piece.last_width : column_ + piece.width;
      if (piece.breaks) break_next_ = true;
      fresh_ = false;
    }
  }

  // The next node starts a line of its own.
  void BreakBeforeNextNode() { break_next_ = true; }

 private:
  // The column of the nodes of a sequence `level` parentheses deep.
  static std::size_t Indent(std::size_t level) { return std::min(level, kMaxIndent); }

  void NewLine(std::size_t indent) {
    out_.push_back('\n');
    out_.append(indent, ' ');
    column_ = indent;
    fresh_ = true;
  }

  std::string& out_;
  std::size_t column_ = 0;
  std::size_t level_ = 0;    // parentheses open
  bool fresh_ = true;        // the line holds only indentation and "("
  bool break_next_ = false;  // the next node starts a new line
};

// What is wrong with child `c` listed by node `v` (from 0).
std::string ChildFault(const SgfGameView& game, std::size_t v, int c) {
  const std::string list = Join({"children[[", Number(static_cast<long long>(v) + 1), "]]"});
  if (c < 1 || static_cast<std::size_t>(c) > game.nodes) {
    return Join({list, " names node ", Number(c), ButTheGameHas(game.nodes)});
  }
  if (game.parent[c - 1] != static_cast<int>(v + 1)) {
    return Join({list, " lists node ", Number(c), ", but parent[", Number(c), "] is ",
                 Number(game.parent[c - 1])});
  }
  return Join({list, " lists node ", Number(c), " twice"});
}

// The first fault of the node tree, or "".
std::string CheckTree(const SgfGameView& game, const std::vector<std::size_t>& child_start) {
  const std::size_t n = game.nodes;
  if (n == 0) return "the game has no nodes";
  if (game.parent[0] != 0) {
    return Join({"node 1 is the root, so parent[1] must be 0, not ", Number(game.parent[0])});
  }
  std::vector<bool> reached(n, false);
  reached[0] = true;
  std::size_t count = 1;
  std::vector<std::size_t> stack{0};
  while (!stack.empty()) {
    const std::size_t v = stack.back();
    stack.pop_back();
    for (std::size_t i = child_start[v]; i < child_start[v + 1]; ++i) {
      const int c = game.children[i];
      if (c < 1 || static_cast<std::size_t>(c) > n ||
          game.parent[c - 1] != static_cast<int>(v + 1) ||
          reached[static_cast<std::size_t>(c) - 1]) {
        return ChildFault(game, v, c);
      }
      reached[static_cast<std::size_t>(c) - 1] = true;
      ++count;
      stack.push_back(static_cast<std::size_t>(c) - 1);
    }
  }
  if (count == n) return "";
  const std::size_t k = static_cast<std::size_t>(
      std::find(reached.begin(), reached.end(), false) - reached.begin());
  const std::string node = Join({"node ", Number(static_cast<long long>(k) + 1)});
  const int p = game.parent[k];
  if (p == 0) return Join({node, " has parent 0, but only the root (node 1) has no parent"});
  if (p < 1 || static_cast<std::size_t>(p) > n) {
    return Join({node, " has parent ", Number(p), ButTheGameHas(n)});
  }
  const int* from = game.children + child_start[static_cast<std::size_t>(p) - 1];
  const int* to = game.children + child_start[static_cast<std::size_t>(p)];
  if (std::find(from, to, static_cast<int>(k + 1)) == to) {
    return Join({node, " has parent ", Number(p), ", but children[[", Number(p),
                 "]] does not list it"});
  }
  return Join({node, " is not reached from the root: its parents form a cycle"});
}

// Marks the kept nodes, or gives the first fault of the set.
std::string CheckKept(const SgfGameView& game, std::vector<bool>& kept) {
  const std::size_t n = game.nodes;
  if (game.keep_all) {
    kept.assign(n, true);
    return "";
  }
  kept.assign(n, false);
  for (std::size_t i = 0; i < game.keep_count; ++i) {
    const int v = game.keep[i];
    if (v < 1 || static_cast<std::size_t>(v) > n) {
      return Join({"'nodes' names node ", Number(v), ButTheGameHas(n)});
    }
    if (kept[static_cast<std::size_t>(v) - 1]) {
      return Join({"'nodes' holds node ", Number(v), " twice"});
    }
    kept[static_cast<std::size_t>(v) - 1] = true;
  }
  if (!kept[0]) return "'nodes' does not hold the root (node 1)";
  for (std::size_t k = 1; k < n; ++k) {
    const int p = game.parent[k];
    if (kept[k] && !kept[static_cast<std::size_t>(p) - 1]) {
      return Join({"'nodes' holds node ", Number(static_cast<long long>(k) + 1),
                   " but not its parent, node ", Number(p)});
    }
  }
  return "";
}

// The first fault of the property rows, or "".
std::string CheckProperties(const SgfGameView& game) {
  for (std::size_t r = 0; r < game.rows; ++r) {
    const int v = game.prop_node[r];
    const std::string_view id = game.prop_id[r];
    const bool node_ok = v >= 1 && static_cast<std::size_t>(v) <= game.nodes;
    if (node_ok && IsPropertyId(id)) continue;
    const std::string row = Join({"row ", Number(static_cast<long long>(r) + 1), " of properties"});
    if (v == kMissing) return Join({row, " has no node (NA)"});
    if (!node_ok) return Join({row, " names node ", Number(v), ButTheGameHas(game.nodes)});
    if (id.empty()) return Join({row, " has an empty id"});
    return Join({row, " has id \"", id,
                 "\", but SGF identifiers are upper-case letters (A to Z)"});
  }
  return "";
}

// Orders the rows of one node for writing: each id at the place of its first
// row, with all its values in row order; at the root the "CA" rows are left
// out and "CA[UTF-8]" is marked (by kCharset) in their place, or after the
// leading GM and FF properties when there are none.
constexpr std::size_t kCharset = SIZE_MAX;

class NodeRows {
 public:
  // `rows` are the node's row numbers in row order; ordered() gives them
  // grouped, each group ending before an entry of group_end().
  void Order(const SgfGameView& game, const std::size_t* rows, std::size_t count, bool root) {
    ordered_.clear();
    group_end_.clear();
    if (!root && count <= 1) {
      // Most nodes hold one move: one row, one group.
      if (count == 1) {
        ordered_.push_back(rows[0]);
        group_end_.push_back(1);
      }
      return;
    }
    ids_.clear();
    slots_.clear();
    group_of_.resize(count);
    for (std::size_t i = 0; i < count; ++i) group_of_[i] = GroupOf(game.prop_id[rows[i]]);
    const std::size_t groups = ids_.size();
    // Counting sort of the rows by group, stable.
    start_.assign(groups + 1, 0);
    for (std::size_t i = 0; i < count; ++i) ++start_[group_of_[i] + 1];
    for (std::size_t g = 0; g < groups; ++g) start_[g + 1] += start_[g];
    sorted_.resize(count);
    next_.assign(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < count; ++i) sorted_[next_[group_of_[i]]++] = rows[i];
    // At the root CA[UTF-8] takes the place of the first CA, or follows the
    // leading GM and FF properties.
    bool charset_placed = !root;
    bool has_charset = false;
    for (std::size_t g = 0; root && g < groups; ++g) has_charset = has_charset || ids_[g] == "CA";
    for (std::size_t g = 0; g < groups; ++g) {
      const std::string_view id = ids_[g];
      if (!charset_placed && (has_charset ? id == "CA" : id != "GM" && id != "FF")) {
        PushCharset();
        charset_placed = true;
      }
      if (root && id == "CA") continue;
      ordered_.insert(ordered_.end(), sorted_.begin() + static_cast<std::ptrdiff_t>(start_[g]),
                      sorted_.begin() + static_cast<std::ptrdiff_t>(start_[g + 1]));
      group_end_.push_back(ordered_.size());
    }
    if (!charset_placed) PushCharset();
  }

  const std::vector<std::size_t>& ordered() const { return ordered_; }
  const std::vector<std::size_t>& group_end() const { return group_end_; }

 private:
  void PushCharset() {
    ordered_.push_back(kCharset);
    group_end_.push_back(ordered_.size());
  }

  // The group of `id` among the ids seen, a new one when it is not among
  // them. Up to kLinearGroups ids are compared one by one; beyond, they are
  // found through an open-addressing table of group numbers plus one.
  std::size_t GroupOf(std::string_view id) {
    const std::size_t seen = ids_.size();
    if (seen <= kLinearGroups) {
      for (std::size_t j = 0; j < seen; ++j) {
        if (ids_[j] == id) return j;
      }
    } else {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t s = Hash(id) & mask; slots_[s] != 0; s = (s + 1) & mask) {
        if (ids_[slots_[s] - 1] == id) return slots_[s] - 1;
      }
    }
    ids_.push_back(id);
    if (ids_.size() > kLinearGroups) {
      if (4 * ids_.size() > 2 * slots_.size()) {
        std::size_t size = 64;
        while (size < 4 * ids_.size()) size *= 2;
        slots_.assign(size, 0);
        for (std::size_t j = 0; j < ids_.size(); ++j) Place(j);
      } else {
        Place(seen);
      }
    }
    return seen;
  }

  void Place(std::size_t group) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = Hash(ids_[group]) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(group + 1);
  }

  // FNV-1a.
  static std::size_t Hash(std::string_view id) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : id) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }

  std::vector<std::size_t> ordered_;
  std::vector<std::size_t> group_end_;
  std::vector<std::string_view> ids_;
  std::vector<std::size_t> group_of_;
  std::vector<std::size_t> start_;
  std::vector<std::size_t> sorted_;
  std::vector<std::size_t> next_;
  std::vector<std::uint32_t> slots_;
};

// Renders the properties of a node into `text` as pieces.
void RenderNode(const SgfGameView& game, const NodeRows& rows, std::string& text,
                std::vector<Piece>& pieces) {
  static constexpr std::string_view kCharsetId = "CA";
  static constexpr std::string_view kCharsetValue = "UTF-8";
  text.assign(1, ';');
  pieces.clear();
  std::size_t at = 0;
  for (const std::size_t end : rows.group_end()) {
    bool first = true;
    for (; at < end; ++at) {
      const std::size_t r = rows.ordered()[at];
      const std::string_view id = r == kCharset ? kCharsetId : game.prop_id[r];
      const std::string_view value = r == kCharset ? kCharsetValue : game.prop_value[r];
      Piece piece{first && pieces.empty() ? 0 : text.size(), 0, 0, 0, false, first};
      if (first) text.append(id.data(), id.size());
      AppendValue(text, value, IsComposeId(id), piece);
      pieces.push_back(piece);
      first = false;
    }
  }
  if (pieces.empty()) pieces.push_back(Piece{0, 1, 1, 0, false, true});
}

}  // namespace

// The checks of a game, with the child lists' starts and the kept nodes
// they find.
std::string CheckGameParts(const SgfGameView& game, std::vector<std::size_t>& child_start,
                           std::vector<bool>& kept) {
  const std::size_t n = game.nodes;
  child_start.assign(n + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    child_start[k + 1] = child_start[k] + static_cast<std::size_t>(game.child_counts[k]);
  }
  std::string fault = CheckTree(game, child_start);
  if (fault.empty()) fault = CheckKept(game, kept);
  if (fault.empty()) fault = CheckProperties(game);
  return fault;
}

std::string CheckSgfGame(const SgfGameView& game) {
  std::vector<std::size_t> child_start;
  std::vector<bool> kept;
  return CheckGameParts(game, child_start, kept);
}

std::string AppendSgfGame(const SgfGameView& game, std::string& out) {
  const std::size_t n = game.nodes;
  std::vector<std::size_t> child_start;
  std::vector<bool> kept;
  std::string fault = CheckGameParts(game, child_start, kept);
  if (!fault.empty()) return fault;

  // The rows of every node, in row order (counting sort by node).
  std::vector<std::size_t> row_start(n + 1, 0);
  for (std::size_t r = 0; r < game.rows; ++r) {
    ++row_start[static_cast<std::size_t>(game.prop_node[r])];
  }
  for (std::size_t k = 0; k < n; ++k) row_start[k + 1] += row_start[k];
  std::vector<std::size_t> node_rows(game.rows);
  {
    std::vector<std::size_t> next(row_start.begin(), row_start.end() - 1);
    for (std::size_t r = 0; r < game.rows; ++r) {
      node_rows[next[static_cast<std::size_t>(game.prop_node[r]) - 1]++] = r;
    }
  }
  // The kept children of every node, in list order.
  std::vector<std::size_t> kept_start(n + 1, 0);
  std::vector<std::size_t> kept_children;
  kept_children.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = child_start[k]; i < child_start[k + 1]; ++i) {
      const std::size_t c = static_cast<std::size_t>(game.children[i]) - 1;
      if (kept[c]) kept_children.push_back(c);
    }
    kept_start[k + 1] = kept_children.size();
  }

  Layout layout(out);
  NodeRows rows;
  std::string text;
  std::vector<Piece> pieces;
  // The forks being written: a node and the index of its variation being
  // written among its kept children.
  struct Fork {
    std::size_t node;
    std::size_t next;
  };
  std::vector<Fork> forks;
  std::size_t written = 0;
  std::size_t v = 0;
  layout.OpenGameTree();
  for (;;) {
    if (++written % kPollNodes == 0) CheckInterrupt();
    rows.Order(game, node_rows.data() + row_start[v], row_start[v + 1] - row_start[v], v == 0);
    RenderNode(game, rows, text, pieces);
    layout.Node(text, pieces);
    if (v == 0) layout.BreakBeforeNextNode();
    const std::size_t kids = kept_start[v + 1] - kept_start[v];
    if (kids == 1) {
      v = kept_children[kept_start[v]];
      continue;
    }
    if (kids > 1) {
      forks.push_back(Fork{v, 0});
      layout.OpenVariation();
      v = kept_children[kept_start[v]];
      continue;
    }
    // A leaf: close its variation, and every enclosing one whose last
    // variation this was, up to the next variation to write.
    layout.Close();
    bool more = false;
    while (!forks.empty()) {
      Fork& fork = forks.back();
      if (++fork.next < kept_start[fork.node + 1] - kept_start[fork.node]) {
        layout.OpenVariation();
        v = kept_children[kept_start[fork.node] + fork.next];
        more = true;
        break;
      }
      forks.pop_back();
      layout.Close();
    }
    if (!more) break;
  }
  layout.EndGameTree();
  return "";
}

std::string WriteSgfGames(const std::vector<SgfGameView>& games, std::string& out,
                          std::size_t& faulty) {
  std::size_t value_bytes = 0, nodes = 0;
  for (const SgfGameView& game : games) {
    nodes += game.nodes;
    for (std::size_t r = 0; r < game.rows; ++r) value_bytes += game.prop_value[r].size() + 4;
  }
  out.clear();
  out.reserve(value_bytes + value_bytes / 16 + 2 * nodes + 64 * games.size());
  for (std::size_t g = 0; g < games.size(); ++g) {
    std::string fault = AppendSgfGame(games[g], out);
    if (fault.empty() && out.size() > static_cast<std::size_t>(INT_MAX)) {
      fault = "the text would be longer than the longest string R can hold (2^31 - 1 bytes)";
    }
    if (!fault.empty()) {
      out.clear();
      faulty = g;
      return fault;
    }
  }
  return "";
}

}  // namespace ishikor
