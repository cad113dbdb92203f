// A game's tree, board size, lines of play, stones and root facts.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "record/record.h"

namespace ishikor {
namespace record {

namespace {

Failure Fail(Failure::Kind kind, std::string message) {
  Failure failure;
  failure.kind = kind;
  failure.message = std::move(message);
  return failure;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A board line from an SGF letter: "a" to "z" are 1 to 26, "A" to "Z" 27 to
// 52; other bytes give numbers outside the board.
int Line(char letter) {
  // Worked values: 'a' is 97, so v is 1. 'A' is 65, so v is -31 and adding 58 gives 27; 'Z' gives
  // -6 and so 52. The signed cast makes bytes from 128 up negative on every platform.
  const int v = static_cast<signed char>(letter) - 96;
  return v < 0 ? v + 58 : v;
}

// The first value of a root property, and whether there is one.
bool FindRootValue(const Properties& properties, std::string_view id, std::string_view& value) {
  // Scans rows of all nodes rather than stopping at the first row of another node, so root rows
  // need not come first. `value` is left untouched when nothing matches.
  for (std::size_t i = 0; i < properties.size(); ++i) {
    if (properties.node[i] == 0 && properties.id[i] == id) {
      value = properties.value[i];
      return true;
    }
  }
  return false;
}

std::string_view TrimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

enum StoneKind { kNotStone, kMove, kSetup };

// Sets `color` to 1 for black, 2 for white and 0 for points cleared by AE. It is not written for
// kNotStone, so callers must test the kind before using it.
StoneKind KindOf(std::string_view id, int& color) {
  if (id == "B" || id == "W") {
    color = id == "B" ? 1 : 2;
    return kMove;
  }
  if (id == "AB" || id == "AW" || id == "AE") {
    color = id == "AB" ? 1 : id == "AW" ? 2 : 0;
    return kSetup;
  }
  return kNotStone;
}

}  // namespace

// An absent property and one written with an empty value both come back as an empty view; use
// FindRootValue where the difference matters, as BoardSize does.
std::string_view RootValue(const Properties& properties, std::string_view id) {
  std::string_view value;
  FindRootValue(properties, id, value);
  return value;
}

// The position of an identifier here is its index in Info's `present` and `value`, as filled by
// GameFacts, so reordering this list moves the facts too.
const char* const kInfoIds[12] = {"PB", "BR", "PW", "WR", "KM", "HA",
                                  "RE", "DT", "EV", "RO", "PC", "RU"};

// Walks breadth-first from node 0 and compares both descriptions of the tree. MainLine and PathTo
// have no guard against cycles or bad indices and rely on what is established here. Messages
// number nodes from 1, the code from 0.
Failure CheckGame(const GameView& game) {
  const std::vector<std::int32_t>& parent = *game.parent;
  const FlatLists<std::int32_t>& children = *game.children;
  const std::size_t n = parent.size();
  if (n == 0) return Fail(Failure::kTree, "the game has no node");
  if (children.size() != n) {
    return Fail(Failure::kTree, "the game's parent and children lists differ in length");
  }
  if (parent[0] != -1) return Fail(Failure::kTree, "the game's root (node 1) has a parent");
  // Every node but the root is named once, in its parent's list; all are
  // reached from the root.
  std::vector<std::int32_t> order;
  order.reserve(n);
  order.push_back(0);
  std::vector<bool> seen(n, false);
  seen[0] = true;
  // `order` is both the queue and the record of visited nodes. It grows inside the loop, so it is
  // walked by index and its size is read again each time.
  for (std::size_t at = 0; at < order.size(); ++at) {
    const std::int32_t node = order[at];
    for (const std::int32_t child : children[static_cast<std::size_t>(node)]) {
      // The range tests must come first, since `child` then indexes `seen` and `parent`. The
      // `seen` test refuses a child listed twice and any link back to a visited node, which also
      // makes the walk end.
      if (child < 0 || static_cast<std::size_t>(child) >= n || seen[static_cast<std::size_t>(child)] ||
          parent[static_cast<std::size_t>(child)] != node) {
        return Fail(Failure::kTree, "the game's parent and children lists do not form one tree");
      }
      seen[static_cast<std::size_t>(child)] = true;
      order.push_back(child);
    }
  }
  // Catches nodes the walk never met, such as two nodes that are each other's parent and child but
  // hang from nothing.
  if (order.size() != n) {
    return Fail(Failure::kTree, "the game's parent and children lists do not form one tree");
  }
  const Properties& properties = *game.properties;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const std::int32_t node = properties.node[i];
    // INT32_MIN is how R stores an integer NA, hence the separate wording in the message.
    if (node < 0 || static_cast<std::size_t>(node) >= n) {
      return Fail(Failure::kTree, "row " + std::to_string(i + 1) + " of the properties names node " +
                                      (node == INT32_MIN ? std::string("NA") : std::to_string(node + 1)) +
                                      ", but the game has " + std::to_string(n) + " nodes");
    }
  }
  return Failure();
}

// Accepts "19", "19:19" and "19:", the last because its empty trailing piece is dropped. `size` is
// written only on success.
Failure ParseBoardSize(std::string_view written, int& size) {
  const std::string_view sz = TrimSpace(written);
  const std::string shown(sz);
  // The pieces around ":", as R's strsplit() makes them (a trailing empty
  // piece is dropped).
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  while (from < sz.size()) {
    const std::size_t colon = sz.find(':', from);
    if (colon == std::string_view::npos) {
      parts.push_back(sz.substr(from));
      break;
    }
    parts.push_back(sz.substr(from, colon - from));
    from = colon + 1;
  }
  // The pieces are compared as text, not as numbers: "9:13" is refused here, and so is "09:9".
  if (parts.size() == 2 && parts[0] != parts[1]) {
    return Fail(Failure::kSize, "non-square board SZ[" + shown + "] is not supported");
  }
  // Blank input yields no pieces, so `digits` is false and parts[0] below is never read from an
  // empty list. ":" yields one empty piece and is refused in the loop.
  bool digits = !parts.empty() && parts.size() <= 2;
  for (const std::string_view part : parts) {
    if (part.empty()) digits = false;
    for (const char c : part) digits = digits && c >= '0' && c <= '9';
  }
  long value = 0;
  if (digits) {
    for (const char c : parts[0]) {
      value = value * 10 + (c - '0');
      // Stops a long run of digits from overflowing `value`; anything above 1000 is refused by the
      // range test anyway.
      if (value > 1000) break;
    }
  }
  if (!digits || value < 1 || value > 52) {
    return Fail(Failure::kSize,
                "board size SZ[" + shown + "] is not a number of lines from 1 to 52");
  }
  size = static_cast<int>(value);
  return Failure();
}

Failure BoardSize(const GameView& game, int& size) {
  std::string_view sz;
  // Only a missing SZ means 19 lines. One that is present but blank goes to ParseBoardSize and
  // fails.
  if (!FindRootValue(*game.properties, "SZ", sz)) {
    size = 19;
    return Failure();
  }
  return ParseBoardSize(sz, size);
}

// Follows the first child from the root down to a leaf. The result always starts with node 0, so
// the game must have at least one node.
std::vector<std::int32_t> MainLine(const GameView& game) {
  std::vector<std::int32_t> line{0};
  for (;;) {
    const auto kids = (*game.children)[static_cast<std::size_t>(line.back())];
    if (kids.size() == 0) break;
    line.push_back(kids[0]);
  }
  return line;
}

std::vector<std::int32_t> PathTo(const GameView& game, std::int32_t node) {
  std::vector<std::int32_t> path;
  // Climbs until a negative parent, the root's -1, then reverses so the path runs from the root to
  // `node`, both included. A negative `node` gives an empty path.
  for (std::int32_t at = node; at >= 0; at = (*game.parent)[static_cast<std::size_t>(at)]) {
    path.push_back(at);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

namespace {

// The rows of the properties that put stones on the nodes flagged in
// `wanted` (all nodes when empty), in record order, with whether each is a
// pass, or the failure of the first that is not a point.
Failure StoneRows(const GameView& game, int size, const std::vector<bool>& wanted,
                  std::vector<std::uint32_t>& rows, std::vector<bool>& pass_row) {
  const Properties& properties = *game.properties;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    int color = 0;
    const StoneKind kind = KindOf(properties.id[i], color);
    if (kind == kNotStone) continue;
    if (!wanted.empty() && !wanted[static_cast<std::size_t>(properties.node[i])]) continue;
    const std::string_view v = properties.value[i];
    const bool ismove = kind == kMove;
    const bool pass = ismove && (v.empty() || (size <= 19 && v == "tt"));
    // Setup properties with an empty value list put nothing.
    if (!ismove && v.empty()) continue;
    const bool point = v.size() == 2 && IsAsciiLetter(v[0]) && IsAsciiLetter(v[1]);
    const bool rectangle = v.size() == 5 && IsAsciiLetter(v[0]) && IsAsciiLetter(v[1]) &&
                           v[2] == ':' && IsAsciiLetter(v[3]) && IsAsciiLetter(v[4]);
    // Rectangles are accepted for setup properties only; a move must name a single point or be a
    // pass.
    if (!pass && !point && (ismove || !rectangle)) {
      return Fail(Failure::kPoint,
                  "node " + std::to_string(properties.node[i] + 1) + ": " +
                      std::string(properties.id[i]) + "[" + std::string(v) + "] is not a point" +
                      (ismove ? "" : " or a rectangle of points"));
    }
    // `rows` and `pass_row` grow together, so the same index in both describes one property row.
    rows.push_back(static_cast<std::uint32_t>(i));
    pass_row.push_back(pass);
  }
  return Failure();
}

// The corners of the points a value covers (a point is its own corner).
void Corners(std::string_view v, int& xlo, int& ylo, int& xhi, int& yhi) {
  xlo = Line(v[0]);
  ylo = Line(v[1]);
  xhi = xlo;
  yhi = ylo;
  if (v.size() == 5) {
    xhi = Line(v[3]);
    yhi = Line(v[4]);
    // Each axis is swapped on its own, so any two opposite corners work: "cd:ab" becomes x 1 to 3
    // and y 2 to 4.
    if (xhi < xlo) std::swap(xlo, xhi);
    if (yhi < ylo) std::swap(ylo, yhi);
  }
}

// The number of setup stones of the nodes flagged in `wanted`.
Failure CountSetup(const GameView& game, int size, const std::vector<bool>& wanted, int& count) {
  std::vector<std::uint32_t> rows;
  std::vector<bool> pass_row;
  if (Failure failure = StoneRows(game, size, wanted, rows, pass_row)) return failure;
  count = 0;
  for (const std::uint32_t i : rows) {
    int color = 0;
    // Skipping moves also keeps passes, whose value may be empty, away from Corners, which reads
    // at least two characters.
    if (KindOf(game.properties->id[i], color) != kSetup) continue;
    int xlo, ylo, xhi, yhi;
    Corners(game.properties->value[i], xlo, ylo, xhi, yhi);
    // Both corners are included, so "aa:cc" adds 3 * 3 = 9. Points cleared by AE count too, and a
    // point named by two rows counts twice.
    count += (xhi - xlo + 1) * (yhi - ylo + 1);
  }
  return Failure();
}

}  // namespace

Failure GameStones(const GameView& game, int size, const std::vector<bool>& wanted,
                   Stones& out) {
  const Properties& properties = *game.properties;
  // The rows that put stones, kept in the order: node, setup before moves,
  // record order within.
  std::vector<std::uint32_t> rows;
  std::vector<bool> pass_row;
  // Rows are checked before anything is appended, so a failure leaves `out` as it was. On success
  // stones are added after whatever `out` already holds.
  if (Failure failure = StoneRows(game, size, wanted, rows, pass_row)) return failure;
  // Each row's place in that order: its node, setup before moves; rows
  // already in order (the common case) are not sorted.
  std::vector<std::int64_t> key(rows.size());
  std::vector<int> colors(rows.size());
  bool sorted = true;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const bool setup = KindOf(properties.id[rows[k]], colors[k]) == kSetup;
    // Node 3 gives 6 for setup and 7 for a move, node 4 gives 8 and 9. The low bit is read back
    // below to tell moves from setup. The cast comes before doubling so that large node numbers do
    // not overflow.
    key[k] = 2 * static_cast<std::int64_t>(properties.node[rows[k]]) + (setup ? 0 : 1);
    if (k > 0 && key[k] < key[k - 1]) sorted = false;
  }
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  if (!sorted) {
    // Stability matters: rows with equal keys must stay in record order, so that of two setup rows
    // on one point the later still comes later.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  }
  for (const std::size_t k : order) {
    const std::uint32_t i = rows[k];
    const int color = colors[k];
    const bool ismove = (key[k] & 1) != 0;
    auto add = [&](int x, int y) {
      out.ismove.push_back(ismove);
      out.x.push_back(x);
      out.y.push_back(y);
      out.color.push_back(color);
      out.node.push_back(properties.node[i]);
      out.row.push_back(i);
    };
    if (pass_row[k]) {
      // Lines count from 1, so 0, 0 cannot be mistaken for a point.
      add(0, 0);
      continue;
    }
    int xlo, ylo, xhi, yhi;
    Corners(properties.value[i], xlo, ylo, xhi, yhi);
    // A rectangle becomes one entry per point, all sharing the same source row; a single point
    // runs each loop once.
    for (int x = xlo; x <= xhi; ++x) {
      for (int y = ylo; y <= yhi; ++y) add(x, y);
    }
  }
  return Failure();
}

Failure GameFacts(const GameView& game, Info& info) {
  const Properties& properties = *game.properties;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    if (properties.node[i] != 0) continue;
    for (int k = 0; k < 12; ++k) {
      // The `present` test keeps the first value when a root property is repeated. It also means
      // `info` must arrive with these flags cleared.
      if (!info.present[k] && properties.id[i] == kInfoIds[k]) {
        info.present[k] = true;
        info.value[k] = properties.value[i];
      }
    }
  }
  if (Failure failure = BoardSize(game, info.size)) return failure;
  const std::size_t n = game.nodes();
  info.nodes = static_cast<int>(n);
  int leaves = 0;
  for (std::size_t i = 0; i < n; ++i) leaves += (*game.children)[i].size() == 0;
  // Each leaf ends one line of play, so a game without branches has 0 variations and one with
  // three leaves has 2.
  info.variations = leaves - 1;
  return Failure();
}

Failure GameInfo(const GameView& game, Info& info) {
  // Must run first, because it fills info.size, which CountSetup needs below to recognise passes.
  if (Failure failure = GameFacts(game, info)) return failure;
  const Properties& properties = *game.properties;
  const std::size_t n = game.nodes();
  const std::vector<std::int32_t> line = MainLine(game);
  // One flag per node. With at least one node the list is not empty, which StoneRows would take to
  // mean all nodes.
  std::vector<bool> on_line(n, false);
  for (const std::int32_t node : line) on_line[static_cast<std::size_t>(node)] = true;
  info.moves = 0;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    if (on_line[static_cast<std::size_t>(properties.node[i])] &&
        (properties.id[i] == "B" || properties.id[i] == "W")) {
      // Counts property rows, not nodes, so passes are included and a node with two move values
      // adds two.
      ++info.moves;
    }
  }
  // StoneRows checks moves as well as setup, so a malformed move on the main line also makes this
  // fail, after info.moves has been set.
  return CountSetup(game, info.size, on_line, info.setup);
}

}  // namespace record
}  // namespace ishikor
