// Replays of a game on the board engine, without console output: an illegal
// move ends the replay with a Failure that says which move and why.
#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "record/record.h"
#include "transitions/transitions.h"

namespace ishikor {
namespace record {

namespace {

// The stones of a game grouped by node: the stones of node k are
// stones[first[k]] to stones[first[k + 1] - 1] in the order of Stones.
struct NodeStones {
  Stones stones;
  std::vector<std::size_t> first;
};

Failure CollectStones(const GameView& game, int size, const std::vector<bool>& wanted,
                      NodeStones& out) {
  if (Failure failure = GameStones(game, size, wanted, out.stones)) return failure;
  // GameStones orders its stones by node: count them per node.
  const std::size_t n = game.nodes();
  out.first.assign(n + 1, 0);
  for (const std::int32_t node : out.stones.node) ++out.first[static_cast<std::size_t>(node) + 1];
  for (std::size_t k = 0; k < n; ++k) out.first[k + 1] += out.first[k];
  return Failure();
}

// The ko of the position after a move: the point a single-stone capture
// just emptied, which the other colour may not play at once to take back
// the capturing stone.
struct Ko {
  bool on = false;
  unsigned int x = 0, y = 0;
  int color = 0;  // the colour that may not retake
};

// The ko a move leaves: it was played at (x, y) by `color`, on the board,
// and its records start at history[before]. A single-stone ko when it took
// exactly one stone and stands alone with the point it emptied as its only
// liberty.
Ko KoAfter(const Kobanto& engine, unsigned int x, unsigned int y, int color, std::size_t before) {
  Ko ko;
  const std::vector<Transition>& history = engine.History();
  if (history.size() != before + 2) return ko;  // the stone and one capture
  const unsigned int around[4] = {engine.At(x - 1, y), engine.At(x + 1, y), engine.At(x, y - 1),
                                  engine.At(x, y + 1)};
  int empty = 0;
  for (const unsigned int v : around) {
    if (v == static_cast<unsigned int>(color)) return ko;
    if (v == kEmpty) ++empty;
  }
  if (empty != 1) return ko;
  ko.on = true;
  ko.x = history[before + 1].x;
  ko.y = history[before + 1].y;
  ko.color = 3 - color;
  return ko;
}

// Plays the stones of `node` on `engine`. Calls `played(i, before)` after
// each move, `before` being the length of the history before it. On an
// illegal move returns the failure, the engine holding the stones before it.
// With `ko` (the ko rule on; null: off), the immediate retake of a
// single-stone ko is illegal; `ko` holds the ko of the position, which
// setup stones end.
template <typename Played>
Failure PlayNode(const GameView& game, const NodeStones& all, std::int32_t node, int size,
                 Kobanto& engine, Ko* ko, Played played) {
  const Stones& s = all.stones;
  const auto k = static_cast<std::size_t>(node);
  auto illegal = [&](std::size_t i, const char* reason) {
    const Properties& properties = *game.properties;
    Failure failure;
    failure.kind = Failure::kIllegal;
    failure.move = static_cast<int>(engine.MoveNumber()) + 1;
    failure.node = node + 1;
    failure.color = s.color[i];
    failure.point = std::string(properties.value[s.row[i]]);
    failure.reason = reason;
    failure.message = "move " + std::to_string(failure.move) + " (node " +
                      std::to_string(failure.node) + "): " +
                      std::string(properties.id[s.row[i]]) + "[" + failure.point + "] " +
                      failure.reason;
    return failure;
  };
  for (std::size_t i = all.first[k]; i < all.first[k + 1]; ++i) {
    const bool off = s.x[i] > size || s.y[i] > size;
    if (!s.ismove[i] && off) continue;  // setup beyond the board puts nothing
    const std::size_t before = engine.History().size();
    const Kobanto::Snapshot saved = engine.Save();
    const auto x = static_cast<unsigned int>(s.x[i]);
    const auto y = static_cast<unsigned int>(s.y[i]);
    bool occupied = false;
    if (off || !engine.TryAddStone(static_cast<unsigned int>(s.color[i]), x, y, s.ismove[i],
                                   node, occupied)) {
      return illegal(i, off ? "off the board" : occupied ? "on an occupied point" : "a suicide");
    }
    if (ko != nullptr) {
      if (!s.ismove[i]) {
        ko->on = false;
        continue;
      }
      // A retake takes exactly the one stone that captured at the ko point.
      if (ko->on && s.color[i] == ko->color && x == ko->x && y == ko->y &&
          engine.History().size() == before + 2) {
        engine.Restore(saved);
        return illegal(i, "retakes a ko");
      }
      *ko = x == 0 ? Ko() : KoAfter(engine, x, y, s.color[i], before);
    }
    if (s.ismove[i]) played(i, before);
  }
  return Failure();
}

std::vector<bool> Flags(std::size_t n, const std::vector<std::int32_t>& nodes) {
  std::vector<bool> flags(n, false);
  for (const std::int32_t node : nodes) flags[static_cast<std::size_t>(node)] = true;
  return flags;
}

// The engine as WalkTree() rewinds it: the board, and the ko of the
// position when the rule is on (`ko` not null), saved on entering a node and
// restored on leaving it, so that each line keeps its own ko.
struct KoEngine {
  Kobanto& engine;
  Ko* ko;
  struct Snapshot {
    Kobanto::Snapshot board;
    Ko ko;
  };
  Snapshot Save() const { return Snapshot{engine.Save(), ko != nullptr ? *ko : Ko()}; }
  void Restore(const Snapshot& s) {
    engine.Restore(s.board);
    if (ko != nullptr) *ko = s.ko;
  }
};

// Copies the engine's board into `out` (column-major [y, x]).
void CopyBoard(const Kobanto& engine, int size, int* out) {
  for (int x = 1; x <= size; ++x) {
    for (int y = 1; y <= size; ++y) {
      out[static_cast<std::size_t>(x - 1) * static_cast<std::size_t>(size) +
          static_cast<std::size_t>(y - 1)] = static_cast<int>(engine.At(
          static_cast<unsigned int>(x), static_cast<unsigned int>(y)));
    }
  }
}

}  // namespace

void MoveRows::Truncate(std::size_t rows) {
  for (std::vector<int>* column : {&node, &move, &color, &x, &y, &captured, &parent, &variation}) {
    column->resize(rows);
  }
}

Failure ReplayPath(const GameView& game, int size, const std::vector<std::int32_t>& path,
                   Position& position, bool ko) {
  NodeStones all;
  if (Failure failure = CollectStones(game, size, Flags(game.nodes(), path), all)) return failure;
  Kobanto engine(static_cast<unsigned int>(size));
  Ko state;
  Failure failure;
  position.node = path.front();
  for (const std::int32_t node : path) {
    failure = PlayNode(game, all, node, size, engine, ko ? &state : nullptr,
                       [](std::size_t, std::size_t) {});
    if (failure) break;
    position.node = node;
  }
  position.size = size;
  position.board.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  CopyBoard(engine, size, position.board.data());
  position.moves = static_cast<int>(engine.MoveNumber());
  position.captured_black = engine.CapturedBlack();
  position.captured_white = engine.CapturedWhite();
  // The last change of each point says what is on it: stones still standing
  // where they were played carry their move numbers.
  const std::vector<Transition>& history = engine.History();
  std::vector<std::size_t> last(position.board.size(), history.size());
  for (std::size_t i = 0; i < history.size(); ++i) {
    const Transition& t = history[i];
    if (t.ismove) {
      position.has_last = true;
      position.last_x = static_cast<int>(t.x);
      position.last_y = static_cast<int>(t.y);
      position.last_color = t.value;
      position.last_move = static_cast<int>(t.move);
    }
    if (t.x > 0) {
      last[static_cast<std::size_t>(t.x - 1) * static_cast<std::size_t>(size) + (t.y - 1)] = i;
    }
  }
  for (std::size_t i = 0; i < history.size(); ++i) {
    const Transition& t = history[i];
    if (!t.ismove || t.x == 0 || t.value <= 0) continue;
    if (last[static_cast<std::size_t>(t.x - 1) * static_cast<std::size_t>(size) + (t.y - 1)] != i) {
      continue;
    }
    position.played_x.push_back(static_cast<int>(t.x));
    position.played_y.push_back(static_cast<int>(t.y));
    position.played_color.push_back(t.value);
    position.played_move.push_back(static_cast<int>(t.move));
  }
  return failure;
}

Failure GameMoves(const GameView& game, int size, bool variations, MoveRows& rows, bool ko) {
  const std::size_t n = game.nodes();
  const std::vector<std::int32_t> line = variations ? std::vector<std::int32_t>() : MainLine(game);
  NodeStones all;
  if (Failure failure = CollectStones(game, size, variations ? std::vector<bool>() : Flags(n, line), all)) {
    return failure;
  }
  Kobanto engine(static_cast<unsigned int>(size));
  Ko state;
  const Stones& s = all.stones;
  // Rows are numbered from 1 within the game. For each node, the row of
  // the last move up to it on its line (0: none yet) and its line's number.
  const std::size_t base = rows.size();
  std::vector<int> last(n, 0), number(n, 1);
  int lines = 1;
  auto play = [&](std::int32_t node) {
    const auto k = static_cast<std::size_t>(node);
    if (node > 0) {
      const auto up = static_cast<std::size_t>((*game.parent)[k]);
      last[k] = last[up];
      // A node that is not its parent's first child starts a line.
      number[k] = (*game.children)[up][0] == node ? number[up] : ++lines;
    }
    return PlayNode(game, all, node, size, engine, ko ? &state : nullptr,
                    [&](std::size_t i, std::size_t before) {
      const std::size_t added = engine.History().size() - before;
      rows.node.push_back(node + 1);
      rows.move.push_back(static_cast<int>(engine.MoveNumber()));
      rows.color.push_back(s.color[i]);
      rows.x.push_back(s.x[i]);
      rows.y.push_back(s.y[i]);
      rows.captured.push_back(s.x[i] == 0 ? 0 : static_cast<int>(added) - 1);
      rows.parent.push_back(last[k]);
      rows.variation.push_back(number[k]);
      last[k] = static_cast<int>(rows.size() - base);
    });
  };
  if (variations) {
    KoEngine walked{engine, ko ? &state : nullptr};
    return WalkTree(game, walked, play);
  }
  for (const std::int32_t node : line) {
    if (Failure failure = play(node)) return failure;
  }
  return Failure();
}

Failure ReplayTree(const GameView& game, int size, DataFrame& frame, bool ko) {
  NodeStones all;
  if (Failure failure = CollectStones(game, size, std::vector<bool>(), all)) return failure;
  Kobanto engine(static_cast<unsigned int>(size));
  Ko state;
  Ko* rule = ko ? &state : nullptr;
  std::vector<Transition> output;
  KoEngine walked{engine, rule};
  Failure failure = WalkTree(game, walked, [&](std::int32_t node) {
    const std::size_t inherited = engine.History().size();
    Failure f = PlayNode(game, all, node, size, engine, rule, [](std::size_t, std::size_t) {});
    const std::vector<Transition>& history = engine.History();
    output.insert(output.end(), history.begin() + static_cast<std::ptrdiff_t>(inherited),
                  history.end());
    return f;
  });
  if (failure) return failure;
  frame = TransitionFrame(output, 1);
  return Failure();
}

Failure MainLineBoards(const GameView& game, int size, const std::vector<int>& moves,
                       bool clamp, std::vector<int>& boards, bool ko) {
  const std::vector<std::int32_t> line = MainLine(game);
  const Properties& properties = *game.properties;
  // Moves played up to and including each node of the line.
  std::vector<int> count(game.nodes(), 0);
  for (std::size_t i = 0; i < properties.size(); ++i) {
    if (properties.id[i] == "B" || properties.id[i] == "W") {
      ++count[static_cast<std::size_t>(properties.node[i])];
    }
  }
  std::vector<int> upto(line.size());
  int total = 0;
  for (std::size_t j = 0; j < line.size(); ++j) {
    total += count[static_cast<std::size_t>(line[j])];
    upto[j] = total;
  }
  // The node of the line for each wanted number: the last one before the
  // next move (setup and comments after a move kept).
  std::vector<std::size_t> target(moves.size());
  for (std::size_t k = 0; k < moves.size(); ++k) {
    int m = moves[k] < 0 ? total : moves[k];
    if (m > total) {
      if (!clamp) {
        Failure failure;
        failure.kind = Failure::kRange;
        failure.message = "the main line has " + std::to_string(total) + " moves";
        return failure;
      }
      m = total;
    }
    std::size_t j = static_cast<std::size_t>(
        std::upper_bound(upto.begin(), upto.end(), m) - upto.begin());
    target[k] = j == 0 ? 0 : j - 1;
  }
  NodeStones all;
  if (Failure failure = CollectStones(game, size, Flags(game.nodes(), line), all)) return failure;
  const std::size_t cells = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
  const std::size_t at = boards.size();
  boards.resize(at + cells * moves.size(), 0);
  std::vector<std::size_t> order(moves.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return target[a] < target[b]; });
  Kobanto engine(static_cast<unsigned int>(size));
  Ko state;
  std::size_t next = 0;
  for (std::size_t j = 0; j < line.size() && next < order.size(); ++j) {
    if (Failure failure = PlayNode(game, all, line[j], size, engine, ko ? &state : nullptr,
                                   [](std::size_t, std::size_t) {})) {
      boards.resize(at);
      return failure;
    }
    while (next < order.size() && target[order[next]] == j) {
      CopyBoard(engine, size, boards.data() + at + cells * order[next]);
      ++next;
    }
  }
  return Failure();
}

namespace {

// The changes of the main line `line` whose stones are `all`.
Failure LineChanges(const GameView& game, int size, const std::vector<std::int32_t>& line,
                    const NodeStones& all, std::vector<Transition>& changes) {
  Kobanto engine(static_cast<unsigned int>(size));
  Failure failure;
  for (const std::int32_t node : line) {
    failure = PlayNode(game, all, node, size, engine, nullptr, [](std::size_t, std::size_t) {});
    if (failure) break;
  }
  changes = engine.History();
  return failure;
}

}  // namespace

Failure MainLineChanges(const GameView& game, int size, std::vector<Transition>& changes) {
  const std::vector<std::int32_t> line = MainLine(game);
  NodeStones all;
  if (Failure failure = CollectStones(game, size, Flags(game.nodes(), line), all)) return failure;
  return LineChanges(game, size, line, all, changes);
}

Failure MainLineInfo(const GameView& game, Info& info, std::vector<Transition>& changes) {
  if (Failure failure = GameFacts(game, info)) return failure;
  const std::vector<std::int32_t> line = MainLine(game);
  NodeStones all;
  if (Failure failure = CollectStones(game, info.size, Flags(game.nodes(), line), all)) {
    return failure;
  }
  // A stone of a move (or pass) per move property of the line, one per
  // point of each setup value.
  info.moves = 0;
  for (const bool move : all.stones.ismove) info.moves += move;
  info.setup = static_cast<int>(all.stones.size()) - info.moves;
  return LineChanges(game, info.size, line, all, changes);
}

}  // namespace record
}  // namespace ishikor
