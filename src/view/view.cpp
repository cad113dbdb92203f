// The viewer's data of a game, on the board engine: one depth-first walk
// over the tree with an explicit stack, the engine rewound on leaving each
// node.
#include "view/view.h"

#include <string_view>

#include "board/board.h"

namespace ishikor {
namespace view {

namespace {

using record::Properties;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The line of an SGF point letter: a-z 1 to 26, A-Z 27 to 52.
int Line(char c) { return c >= 'a' ? c - 'a' + 1 : c - 'A' + 27; }

// Line gives a usable number only for letters, so a value has to pass this test or IsRectangle
// before its characters go to Line.
bool IsPoint(std::string_view v) { return v.size() == 2 && IsLetter(v[0]) && IsLetter(v[1]); }

// Two points joined by a colon, as in "aa:cc", the 3 by 3 block from 1,1 to 3,3. The corners may
// come in any order here; CommentsAndMarkup sorts them.
bool IsRectangle(std::string_view v) {
  return v.size() == 5 && IsLetter(v[0]) && IsLetter(v[1]) && v[2] == ':' && IsLetter(v[3]) &&
         IsLetter(v[4]);
}

// A string as valid UTF-8 (bytes that are not become U+FFFD).
std::string Shown(std::string_view s) {
  if (record::ValidUtf8(s)) return std::string(s);
  record::Decoded repaired;
  record::DecodeAs(s, "UTF-8", repaired);
  return repaired.text;
}

enum StoneKind { kNone, kMove, kSetup };

StoneKind KindOf(std::string_view id) {
  if (id == "B" || id == "W") return kMove;
  if (id == "AB" || id == "AW" || id == "AE") return kSetup;
  return kNone;
}

// LB is the one id here whose value carries a text after the point, and DD the one whose value may
// be empty.
bool IsMarkup(std::string_view id) {
  return id == "LB" || id == "TR" || id == "SQ" || id == "CR" || id == "MA" || id == "SL" ||
         id == "DD";
}

// Fills one ViewData from one game. The steps of Run depend on their order: the board size comes
// first, since markup and stones are measured against it; Stones then prepares stones_ and first_,
// which Walk plays. Game and output are held by reference and must outlive the builder. An
// instance serves for one run, because its working vectors are appended to and Walk moves two of
// them out.
class Builder {
 public:
  Builder(const record::GameView& game, ViewData& out) : game_(game), out_(out) {}

  void Run() {
    const std::size_t n = game_.nodes();
    out_.parent.assign(game_.parent->begin(), game_.parent->end());
    // child_first gets n + 1 offsets into child_list: the children of node k run from
    // child_first[k] up to, but not including, child_first[k + 1]. Lists of 2, 0 and 1 children
    // give 0, 2, 2, 3.
    out_.child_first.assign(1, 0);
    for (std::size_t k = 0; k < n; ++k) {
      const auto kids = (*game_.children)[k];
      out_.child_list.insert(out_.child_list.end(), kids.begin(), kids.end());
      out_.child_first.push_back(static_cast<std::int32_t>(out_.child_list.size()));
    }
    out_.comment.assign(n, std::string());
    // A failure here does not end the run. It is noted under node -1, which stands for the game as
    // a whole, and the rest is built for 19 lines.
    if (record::Failure failure = record::BoardSize(game_, out_.size)) {
      Fault(-1, failure.message + "; shown on 19 lines");
      out_.size = 19;
    }
    Header();
    CommentsAndMarkup();
    Stones();
    Walk();
  }

 private:
  // Keeps the two fault vectors at the same length. A message may quote raw property bytes, so it
  // passes through Shown before it is stored.
  void Fault(std::int32_t node, std::string message) {
    out_.fault_node.push_back(node);
    out_.fault_message.push_back(Shown(message));
  }

  static std::string Written(std::string_view id, std::string_view value) {
    return std::string(id) + "[" + std::string(value) + "]";
  }

  void Header() {
    static const char* const kIds[] = {"PB", "BR", "PW", "WR", "RE", "DT", "EV", "RO",
                                       "GN", "KM", "HA", "RU", "PC"};
    // Rows come out in the order of kIds, whatever the order in the game, and a property without a
    // value gets no row.
    for (const char* id : kIds) {
      const std::string_view value = record::RootValue(*game_.properties, id);
      if (value.empty()) continue;
      out_.header_id.emplace_back(id);
      out_.header_value.push_back(Shown(value));
    }
  }

  void CommentsAndMarkup() {
    const Properties& p = *game_.properties;
    const int size = out_.size;
    // The first C of a node wins, even an empty one. The flag is needed because an empty text in
    // out_.comment cannot tell an empty C from none at all.
    std::vector<bool> commented(game_.nodes(), false);
    for (std::size_t i = 0; i < p.size(); ++i) {
      // The node is used as an index right away, so each property row must name a node of the
      // game.
      const std::int32_t node = p.node[i];
      const auto k = static_cast<std::size_t>(node);
      if (p.id[i] == "C") {
        if (!commented[k]) out_.comment[k] = Shown(p.value[i]);
        commented[k] = true;
        continue;
      }
      if (!IsMarkup(p.id[i])) continue;
      std::string_view where = p.value[i];
      std::string_view label;
      const bool lb = p.id[i] == "LB";
      if (lb) {
        // Splits at the first colon, so the label may hold colons itself: "dd:a:b" is the label
        // "a:b" on point dd.
        const std::size_t colon = where.find(':');
        if (colon == std::string_view::npos) {
          // Messages count nodes from 1, the data from 0.
          Fault(node, "node " + std::to_string(node + 1) + ": " + Written(p.id[i], p.value[i]) +
                          " has no label");
          continue;
        }
        label = where.substr(colon + 1);
        where = where.substr(0, colon);
      }
      if (p.id[i] == "DD" && where.empty()) continue;  // clears the dimmed points
      // A label needs a single point; the other markup ids take a rectangle too.
      if (!IsPoint(where) && (lb || !IsRectangle(where))) {
        Fault(node, "node " + std::to_string(node + 1) + ": " + Written(p.id[i], p.value[i]) +
                        " is not a point");
        continue;
      }
      // Only sizes 2 and 5 get this far. "ca:ac" gives x from 3 to 1 and y from 1 to 3; the swaps
      // make both run upwards. A single point becomes a rectangle of one.
      int x0 = Line(where[0]), y0 = Line(where[1]);
      int x1 = where.size() == 5 ? Line(where[3]) : x0;
      int y1 = where.size() == 5 ? Line(where[4]) : y0;
      if (x1 < x0) std::swap(x0, x1);
      if (y1 < y0) std::swap(y0, y1);
      // Line never gives less than 1 and the swaps put the larger values in x1 and y1, so this one
      // test covers all corners. A rectangle that is partly off the board is left out whole.
      if (x1 > size || y1 > size) {
        Fault(node, "node " + std::to_string(node + 1) + ": " + Written(p.id[i], p.value[i]) +
                        " is off the board");
        continue;
      }
      const std::string type(p.id[i]);
      const std::string text = lb ? Shown(label) : std::string();
      for (int x = x0; x <= x1; ++x) {
        for (int y = y0; y <= y1; ++y) {
          out_.mark_node.push_back(node);
          // Points are numbered row by row from 0: on 19 lines, x 4 and y 3 give 2 * 19 + 3 = 41.
          out_.mark_point.push_back((y - 1) * size + (x - 1));
          out_.mark_type.push_back(type);
          out_.mark_label.push_back(text);
        }
      }
    }
  }

  // The stones of every node, values that are no points left out (and
  // named), grouped by node.
  void Stones() {
    const Properties& p = *game_.properties;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const StoneKind kind = KindOf(p.id[i]);
      if (kind == kNone) continue;
      const std::string_view v = p.value[i];
      const bool pass = kind == kMove && (v.empty() || (out_.size <= 19 && v == "tt"));
      // Rectangles are accepted for setup only. An empty setup value is no fault either and is
      // kept.
      if (!pass && !IsPoint(v) && (kind == kMove || !IsRectangle(v)) && !(kind == kSetup && v.empty())) {
        Fault(p.node[i], "node " + std::to_string(p.node[i] + 1) + ": " + Written(p.id[i], v) +
                             " is not a point");
        continue;
      }
      // stones_.row points into these rows, and Play quotes them in its messages, so they must
      // stay unchanged once GameStones has run.
      stone_props_.node.push_back(p.node[i]);
      stone_props_.id.push_back(p.id[i]);
      stone_props_.value.push_back(v);
    }
    const record::GameView stones_only{game_.parent, game_.children, &stone_props_};
    if (record::Failure failure = record::GameStones(stones_only, out_.size, {}, stones_)) {
      Fault(-1, failure.message);  // not expected: every value was checked
      // Drops whatever was filled in before the failure, so that each node then has an empty run
      // of stones.
      stones_ = record::Stones();
    }
    // Counts the stones of each node one place up, then sums: those of node k run from first_[k]
    // to before first_[k + 1]. Stones of nodes 0, 0, 2 in a game of three nodes give 0, 2, 0, 1
    // and then 0, 2, 2, 3. This needs stones_.node in rising order.
    first_.assign(game_.nodes() + 1, 0);
    for (const std::int32_t node : stones_.node) ++first_[static_cast<std::size_t>(node) + 1];
    for (std::size_t k = 0; k + 1 < first_.size(); ++k) first_[k + 1] += first_[k];
  }

  // Plays the stones of a node, leaving out the illegal ones.
  void Play(std::int32_t node) {
    const auto k = static_cast<std::size_t>(node);
    const unsigned int size = static_cast<unsigned int>(out_.size);
    for (std::size_t i = first_[k]; i < first_[k + 1]; ++i) {
      const bool move = stones_.ismove[i];
      // Line reaches 52, so a value may be a proper point and still lie beyond this board. For
      // such a move the || below stops before the engine is asked.
      const bool off = stones_.x[i] > out_.size || stones_.y[i] > out_.size;
      if (!move && off) continue;  // setup beyond the board puts nothing
      // Tells the two refusals of the engine apart in the message: an occupied point if it is set,
      // a suicide if not.
      bool occupied = false;
      if (off || !engine_.TryAddStone(static_cast<unsigned int>(stones_.color[i]),
                                      static_cast<unsigned int>(stones_.x[i]),
                                      static_cast<unsigned int>(stones_.y[i]), move, node,
                                      occupied)) {
        const std::size_t row = stones_.row[i];
        Fault(node, "move " + std::to_string(engine_.MoveNumber() + 1) + " (node " +
                        std::to_string(node + 1) + "): " +
                        Written(stone_props_.id[row], stone_props_.value[row]) + " " +
                        (off ? "off the board" : occupied ? "on an occupied point" : "a suicide") +
                        ", left out");
        continue;
      }
      if (move) {
        // A pass has x 0 and is stored as -1, while the -2 set in Walk remains where no move was
        // played. If a node holds several legal moves, the last one stays.
        move_point_[k] = stones_.x[i] == 0 ? -1
                                           : (stones_.y[i] - 1) * static_cast<int>(size) +
                                                 (stones_.x[i] - 1);
        move_color_[k] = stones_.color[i];
      }
    }
  }

  // Files the history entries from `inherited` on, which are the node's own, as one run in points_
  // and values_. It has to follow Play at once, because captures and move number are read from the
  // engine as it stands at this node.
  void Record(std::int32_t node, std::size_t inherited) {
    const auto k = static_cast<std::size_t>(node);
    const std::vector<Transition>& history = engine_.History();
    start_[k] = static_cast<std::int32_t>(points_.size());
    for (std::size_t i = inherited; i < history.size(); ++i) {
      const Transition& t = history[i];
      if (t.x == 0) continue;  // a pass changes no point
      points_.push_back(static_cast<std::int32_t>((t.y - 1) * static_cast<unsigned int>(out_.size) +
                                                  (t.x - 1)));
      // Positive values are kept and all others become 0. A point that changes twice within a node
      // gets two entries, in the order of play.
      values_.push_back(t.value > 0 ? t.value : 0);
    }
    count_[k] = static_cast<std::int32_t>(points_.size()) - start_[k];
    out_.captured_black[k] = engine_.CapturedBlack();
    out_.captured_white[k] = engine_.CapturedWhite();
    out_.move_number[k] = static_cast<std::int32_t>(engine_.MoveNumber());
  }

  void Walk() {
    const std::size_t n = game_.nodes();
    engine_ = Kobanto(static_cast<unsigned int>(out_.size));
    // All vectors indexed by node get their full size before the walk, since nodes are visited
    // depth first and not in the order of their numbers.
    move_point_.assign(n, -2);
    move_color_.assign(n, 0);
    start_.assign(n, 0);
    count_.assign(n, 0);
    out_.captured_black.assign(n, 0);
    out_.captured_white.assign(n, 0);
    out_.move_number.assign(n, 0);
    if (n > 0) {
      record::WalkTree(game_, engine_, [&](std::int32_t node) {
        // Read before Play adds anything, so it marks where the ancestors' records end. Illegal
        // stones become faults, not failures, so the callback returns an empty Failure each time.
        const std::size_t inherited = engine_.History().size();
        Play(node);
        Record(node, inherited);
        return record::Failure();
      });
    }
    // The changes in node order.
    out_.change_first.assign(n + 1, 0);
    // The runs so far stand in visiting order. If nodes 0, 2, 1 are visited with 1, 3 and 2
    // changes, start_ is 0, 4, 1 and change_first is 0, 1, 3, 6, so the changes of node 1 move
    // from place 4 to place 1.
    for (std::size_t k = 0; k < n; ++k) out_.change_first[k + 1] = out_.change_first[k] + count_[k];
    out_.change_point.resize(points_.size());
    out_.change_value.resize(values_.size());
    for (std::size_t k = 0; k < n; ++k) {
      for (std::int32_t j = 0; j < count_[k]; ++j) {
        out_.change_point[static_cast<std::size_t>(out_.change_first[k] + j)] =
            points_[static_cast<std::size_t>(start_[k] + j)];
        out_.change_value[static_cast<std::size_t>(out_.change_first[k] + j)] =
            values_[static_cast<std::size_t>(start_[k] + j)];
      }
    }
    out_.move_point = std::move(move_point_);
    out_.move_color = std::move(move_color_);
  }

  const record::GameView& game_;
  ViewData& out_;
  Properties stone_props_;
  record::Stones stones_;
  std::vector<std::size_t> first_;
  // Holds a one-line board only until Walk replaces it with one of the game's size.
  Kobanto engine_{1};
  std::vector<std::int32_t> move_point_, move_color_, start_, count_;
  std::vector<std::int32_t> points_, values_;
};

}  // namespace

void ViewGame(const record::GameView& game, ViewData& out) {
  // Builder appends to vectors such as mark_node and fault_node, so rows of an earlier game would
  // stay in a reused ViewData.
  out = ViewData();
  Builder(game, out).Run();
}

// Makes parent and children agree, with every node reached from node 0, and drops property rows
// that name no node. A usable parent entry takes precedence; the child lists fill the gaps and
// give the order of siblings. The arguments are replaced in place and notes are appended. If both
// parent and children are empty, it returns false and changes nothing.
bool RepairTree(std::vector<std::int32_t>& parent, FlatLists<std::int32_t>& children,
                record::Properties& properties, std::vector<std::string>& notes) {
  // The parent vector decides the number of nodes; the child lists do so only when it is empty.
  const std::size_t n = !parent.empty() ? parent.size() : children.size();
  if (n == 0) return false;
  const auto inside = [n](std::int32_t k) { return k >= 0 && static_cast<std::size_t>(k) < n; };
  // -2 means that no parent is known yet. Entries outside the game and nodes that name themselves
  // stay at -2, and node 0 is skipped because it is the root whatever its entry says.
  std::vector<std::int32_t> p(n, -2);
  for (std::size_t k = 1; k < parent.size() && k < n; ++k) {
    if (inside(parent[k]) && static_cast<std::size_t>(parent[k]) != k) p[k] = parent[k];
  }
  for (std::size_t k = 0; k < children.size() && k < n; ++k) {
    for (const std::int32_t c : children[k]) {
      // The first list to name a child wins: if the lists of 1 and 2 both name 4 and its parent
      // entry is unusable, 4 goes under 1.
      if (inside(c) && c != 0 && p[static_cast<std::size_t>(c)] == -2 && static_cast<std::size_t>(c) != k) {
        p[static_cast<std::size_t>(c)] = static_cast<std::int32_t>(k);
      }
    }
  }
  p[0] = -1;
  // The children of each node: in the order of its list, then the others
  // in node order.
  const auto build = [&]() {
    FlatLists<std::int32_t> out;
    std::vector<bool> placed(n, false);
    for (std::size_t k = 0; k < n; ++k) {
      if (k < children.size()) {
        for (const std::int32_t c : children[k]) {
          // A list entry counts only if p agrees. If the list of 3 names 5 but p[5] is 1, node 5
          // is passed over here and appended to the list of 1 below. `placed` keeps a child named
          // twice from entering twice.
          if (inside(c) && p[static_cast<std::size_t>(c)] == static_cast<std::int32_t>(k) &&
              !placed[static_cast<std::size_t>(c)]) {
            placed[static_cast<std::size_t>(c)] = true;
            out.values.push_back(c);
          }
        }
      }
      // Closed for each node, even without children, so that list k stays the list of node k.
      out.CloseList();
    }
    // Nodes missing from their parent's list, appended to it.
    std::vector<std::vector<std::int32_t>> late(n);
    bool any = false;
    for (std::size_t c = 1; c < n; ++c) {
      // Nodes without a parent are in no list yet; the search from the root finds them missing and
      // puts them under it.
      if (!placed[c] && p[c] >= 0) {
        late[static_cast<std::size_t>(p[c])].push_back(static_cast<std::int32_t>(c));
        any = true;
      }
    }
    if (!any) return out;
    FlatLists<std::int32_t> merged;
    for (std::size_t k = 0; k < n; ++k) {
      for (const std::int32_t c : out[k]) merged.values.push_back(c);
      for (const std::int32_t c : late[k]) merged.values.push_back(c);
      merged.CloseList();
    }
    return merged;
  };
  FlatLists<std::int32_t> kids = build();
  // What the root does not reach (no parent, or a cycle) goes under it.
  std::vector<bool> reached(n, false);
  std::vector<std::int32_t> queue{0};
  reached[0] = true;
  // A breadth-first search. The queue grows while it is read, so it is walked by index and not by
  // iterator.
  for (std::size_t at = 0; at < queue.size(); ++at) {
    for (const std::int32_t c : kids[static_cast<std::size_t>(queue[at])]) {
      if (!reached[static_cast<std::size_t>(c)]) {
        reached[static_cast<std::size_t>(c)] = true;
        queue.push_back(c);
      }
    }
  }
  std::size_t moved = 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (!reached[k]) {
      // Each unreached node goes directly under the root, even if its parent was merely unreached
      // too. With 3 and 4 as each other's parent, both become children of 0, which breaks the
      // cycle, so one pass is enough.
      p[k] = 0;
      ++moved;
    }
  }
  // The lists follow from p and have to be built again once it has changed.
  if (moved) kids = build();
  // Must come after the last call of build, which reads p and the old children by reference.
  parent = std::move(p);
  children = std::move(kids);
  if (moved) notes.push_back(std::to_string(moved) + (moved == 1 ? " node" : " nodes") +
                             " the root does not reach put under it");
  // Property rows of nodes the game does not have.
  record::Properties kept;
  std::size_t dropped = 0;
  // With columns of unequal length the rows cannot be matched up, so the loop below keeps none of
  // them.
  const bool whole = properties.id.size() == properties.node.size() &&
                     properties.value.size() == properties.node.size();
  for (std::size_t i = 0; whole && i < properties.size(); ++i) {
    if (!inside(properties.node[i])) {
      ++dropped;
      continue;
    }
    kept.node.push_back(properties.node[i]);
    kept.id.push_back(properties.id[i]);
    kept.value.push_back(properties.value[i]);
  }
  if (!whole && !properties.node.empty()) notes.push_back("its properties are not read");
  if (dropped) notes.push_back(std::to_string(dropped) + " property rows of nodes it does not have left out");
  properties = std::move(kept);
  return true;
}

// Puts the message ahead of the faults already there; after several calls the latest stands first.
void NoteFault(const std::string& message, ViewData& out) {
  out.fault_node.insert(out.fault_node.begin(), -1);
  out.fault_message.insert(out.fault_message.begin(), Shown(message));
}

// Leaves a complete ViewData of a single root node with no children, changes or move, plus one
// fault. The offset vectors hold two zeros because one node needs n + 1 = 2 offsets.
void FaultOnly(const std::string& message, ViewData& out) {
  out = ViewData();
  out.parent = {-1};
  out.child_first = {0, 0};
  out.change_first = {0, 0};
  out.captured_black = out.captured_white = out.move_color = out.move_number = {0};
  out.move_point = {-2};
  out.comment = {std::string()};
  out.fault_node = {-1};
  out.fault_message = {Shown("the game cannot be shown: " + message)};
}

namespace {

void Number(std::string& out, std::int32_t v) {
  char buffer[16];
  std::size_t n = 0;
  // Negated as unsigned, because the lowest value has no positive counterpart in 32 bits:
  // -2147483648 gives 2147483648, whose ten digits fit the buffer.
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  // Digits come lowest first and are written out in reverse. The body runs at least once, so 0
  // gives one digit.
  do {
    buffer[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (v < 0) out.push_back('-');
  while (n > 0) out.push_back(buffer[--n]);
}

// Writes a JSON string. Escaping <, > and & as well means the text cannot close a script element
// it is embedded in. Bytes from 0x80 up are otherwise copied unchanged, so the input has to be
// valid UTF-8.
void Text(std::string& out, std::string_view s) {
  static const char* const kHex = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      // High half of the byte first, then the low half: '<' is 0x3C and ends in 3c.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      // These three bytes are U+2028 or U+2029, allowed in JSON but line ends in older JavaScript
      // string literals. The index moves on by 2 here and the loop adds the third.
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

// Writes one JSON object to a string it does not own. The destructor adds the closing brace, so
// the text is complete only when the writer is gone.
class Json {
 public:
  explicit Json(std::string& out) : out_(out) { out_.push_back('{'); }
  ~Json() { out_.push_back('}'); }
  void Key(const char* name) {
    // The comma goes before each key except the first, so none is left over at the end.
    if (!first_) out_.push_back(',');
    first_ = false;
    Text(out_, name);
    out_.push_back(':');
  }
  void Numbers(const char* name, const std::vector<std::int32_t>& v) { Array(name, v, Number); }
  void Strings(const char* name, const std::vector<std::string>& v) { Array(name, v, Text); }

 private:
  template <typename T, typename Write>
  void Array(const char* name, const std::vector<T>& v, Write write) {
    Key(name);
    out_.push_back('[');
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out_.push_back(',');
      write(out_, v[i]);
    }
    out_.push_back(']');
  }

  std::string& out_;
  bool first_ = true;
};

}  // namespace

std::string ViewJson(const ViewData& d) {
  std::string out;
  out.reserve(64 * d.parent.size() + 1024);
  std::vector<std::int32_t> comment_node;
  std::vector<std::string> comment;
  // Only nodes with a text are written, as a list of nodes beside a list of texts. An empty
  // comment therefore looks the same as none.
  for (std::size_t k = 0; k < d.comment.size(); ++k) {
    if (d.comment[k].empty()) continue;
    comment_node.push_back(static_cast<std::int32_t>(k));
    comment.push_back(d.comment[k]);
  }
  {
    // Lives in a block of its own so that the closing brace is in `out` before the return.
    Json json(out);
    // Written as a list of one number, such as [19], since Numbers takes a vector.
    json.Numbers("size", {d.size});
    json.Numbers("parent", d.parent);
    json.Numbers("child_first", d.child_first);
    json.Numbers("child_list", d.child_list);
    json.Numbers("change_first", d.change_first);
    json.Numbers("change_point", d.change_point);
    json.Numbers("change_value", d.change_value);
    json.Numbers("captured_black", d.captured_black);
    json.Numbers("captured_white", d.captured_white);
    json.Numbers("move_point", d.move_point);
    json.Numbers("move_color", d.move_color);
    json.Numbers("move_number", d.move_number);
    json.Numbers("comment_node", comment_node);
    json.Strings("comment", comment);
    json.Numbers("mark_node", d.mark_node);
    json.Numbers("mark_point", d.mark_point);
    json.Strings("mark_type", d.mark_type);
    json.Strings("mark_label", d.mark_label);
    json.Strings("header_id", d.header_id);
    json.Strings("header_value", d.header_value);
    json.Numbers("fault_node", d.fault_node);
    json.Strings("fault_message", d.fault_message);
  }
  return out;
}

}  // namespace view
}  // namespace ishikor
