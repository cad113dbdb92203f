// Game records as the R layer reads them: files read and decoded to UTF-8,
// split into game trees, nodes and properties; the stones of a game; its
// replay along a line or over the whole tree without console output; the
// facts of its root. Failures of one game are values (Failure), so that a
// collection can go on past a bad game.
#ifndef ISHIKOR_RECORD_RECORD_H
#define ISHIKOR_RECORD_RECORD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "core/containers.h"

namespace ishikor {
namespace record {

// ---------------------------------------------------------------------------
// Files and encodings

// The bytes of a regular file (files.cpp). False with `error` set ("no such
// file", "is a directory", "is a FIFO", "is a socket", "is a device", "the
// file is empty", "the file is larger than 2 GB", ...) when it cannot be
// read; what is not a regular file is refused before anything is read, so
// that a FIFO never blocks. Long reads poll for a user interrupt.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// Writes `bytes` as the whole content of the regular file `path` (files.cpp):
// a temporary file in the same folder (".ishikor-XXXXXX"), written, synced
// and renamed over the target, the folder synced. A symbolic link is
// followed to the file it ends at. Refused, with `error` set to the reason
// and nothing changed ("it is a folder", "it is a FIFO, not a regular file",
// "it is a symbolic link to nothing (...)", "there is no folder '...'",
// ...): a target that exists and is not a regular file; a dangling link or
// a link loop; an open file of /proc (/dev/stdout, /dev/fd/N); a file the
// user may not write in place; a file whose identity a new file could not
// keep: one with other hard links, or (unless the user may give files away,
// as root may) one owned by another user or group. Such files are never
// written in place either, as a failure half way would leave them cut
// short. The new file keeps the mode, owner and group of the old one; a
// new file gets 0666 less the umask. On any failure the temporary file is
// removed and the target left as it was.
bool WriteFileSafely(const std::string& path, std::string_view bytes, std::string& error);

// The largest text of one game tree (positions are 32-bit), and the largest
// string R holds (a node's text, a value).
constexpr std::size_t kMaxTreeText = 0xFFFFFFFFu - 1u;
constexpr std::size_t kMaxRString = 0x7FFFFFFFu;

// A game tree's text decoded to UTF-8.
struct Decoded {
  std::string text;      // valid UTF-8, without a byte-order mark
  std::string encoding;  // the encoding it was read in ("UTF-8", "CP932", ...)
  std::size_t invalid = 0;  // bytes replaced by U+FFFD
  std::string declared;     // the CA[] value that chose it, as written
  bool unknown = false;     // CA[] named an encoding iconv does not know
  bool unfit = false;       // CA[] named UTF-16 or UTF-32 for bytes that are not
  bool guessed = false;     // no CA[] and not UTF-8: the encoding is a guess
  bool same = false;        // the bytes are the text: `text` is left empty
  std::size_t oversize = 0;  // the text would be this long, beyond kMaxTreeText: not decoded
};

// The iconv name for an encoding label as records write it (case and
// punctuation ignored; GB2312 and GBK read as GB18030, Shift_JIS as CP932,
// EUC-KR as CP949, Latin-1 and ASCII as Windows-1252, ...); the label itself
// for other names. Empty for an empty label.
std::string CanonicalEncoding(std::string_view label);

// Whether iconv knows an encoding (the empty name counts as known).
bool KnownEncoding(const std::string& encoding);

// Encodings whose text is not ASCII bytes at all (UTF-16, UTF-32): a file in
// them is decoded as a whole before it is split into game trees.
bool WideEncoding(const std::string& encoding);

// The encoding a byte-order mark at the start of `bytes` names ("" when
// there is none), and the length of the mark.
std::string ByteOrderMark(std::string_view bytes, std::size_t& length);

// Decodes `raw` in the iconv encoding `encoding`: UTF-8 is validated, every
// invalid byte replaced by U+FFFD and counted.
void DecodeAs(std::string_view raw, const std::string& encoding, Decoded& out);

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
bool ValidUtf8(std::string_view text);

// The note on a decoded game tree ("" when there is nothing to say).
std::string EncodingNote(const Decoded& decoded);

// The CA[] properties written in the bytes of a record, in order: where
// each starts and its value (a plain name, which is ASCII in every
// encoding handled here).
struct Declaration {
  std::size_t at = 0;
  std::string value;
};
std::vector<Declaration> FindDeclarations(std::string_view bytes);

// The game tree whose "(" is at `begin` of `bytes`, found on the bytes and
// decoded on its own. Its encoding is `fixed` when that is given; else the
// one its root's CA[] names (the first of `declared`, from `next` on, that
// lies in its root node when the bytes are read in the encoding it names;
// `next` is moved past those before `begin`); else UTF-8 (ISO-2022-JP when
// its seven-bit bytes switch to JIS X 0208), or, when its bytes
// are not valid UTF-8, the reading among UTF-8, GB18030, Big5, Shift_JIS
// and Windows-1252 that keeps most of its structure. The tree ends at the
// ")" that closes its "(", found with the bytes of every multi-byte
// character (and every stretch of a stateful encoding out of ASCII) taken
// as one, or at the end of the bytes.
struct TreeBytes {
  std::size_t end = 0;  // one past its closing ")", or the size of the bytes
  Decoded decoded;
  // The tree is kept as it is (decoded.same) and its ")" was found reading
  // every ASCII byte as itself: it is not cut short.
  bool closed = false;
};
void DecodeTree(std::string_view bytes, std::size_t begin, const std::string& fixed,
                const std::vector<Declaration>& declared, std::size_t& next, TreeBytes& out);

// ---------------------------------------------------------------------------
// Games

// Properties of a game: one row per value, in record order. Node numbers
// count from 0; ids and values are views of storage kept elsewhere.
struct Properties {
  std::vector<std::int32_t> node;
  std::vector<std::string_view> id;
  std::vector<std::string_view> value;
  std::size_t size() const { return node.size(); }
};

// A game as the routines read it: the node tree in index form (parents,
// -1 for the root; children lists, both counting from 0) and its properties.
struct GameView {
  const std::vector<std::int32_t>* parent = nullptr;
  const FlatLists<std::int32_t>* children = nullptr;
  const Properties* properties = nullptr;
  std::size_t nodes() const { return parent->size(); }
};

// One game tree of a record, parsed: node texts, tree and properties, all
// views of the record's decoded text (`text`, shared by the games of the
// record) and of `unescaped`, which holds the values that had escapes.
struct ParsedGame {
  std::shared_ptr<const std::string> text;
  std::vector<TextSpan> node_text;
  std::vector<std::int32_t> parent;
  FlatLists<std::int32_t> children;
  std::shared_ptr<std::string> unescaped;
  Properties properties;
  int index = 0;  // the game tree's number in its record, from 1

  GameView View() const;
};

// A note on a record: on game tree `game` (from 1; 0 for the whole file),
// of kind "encoding" (how its text was decoded) or "damaged" (what was
// completed of a record cut short). Messages do not name the file.
struct Note {
  int game;
  std::string kind;
  std::string message;
};

// A game tree of a record that gave no game, and why.
struct TreeFailure {
  int game;
  std::string message;
};

// A record read and parsed. Game trees are numbered in the order they stand
// in the file (those wrapped in an outer pair of parentheses counted one by
// one, the wrapping pair not); a tree that is no game keeps its number as a
// failure, and the others are kept.
struct Record {
  std::vector<ParsedGame> games;      // each with .index its tree number
  std::vector<TreeFailure> failures;  // trees that are not games
  std::vector<Note> notes;            // one per tree and kind at most
  std::string error;  // set when the file as a whole gave nothing
};

// Why a game tree of `text` bytes (its decoded text) or with a node of
// `longest` bytes cannot be read; "" when it can.
std::string SizeFailure(std::size_t text, std::size_t longest);

// Reads, decodes and parses the record in a file (`path`) or given as bytes
// (`bytes`, with `path` empty). `encoding` empty: each game tree is decoded
// in its own CA[] or guessed (a byte-order mark decides for the whole file);
// otherwise `encoding` is used whatever CA[] says, and when iconv does not
// know it the call stops (through Stop). Text between game trees is
// ignored, but every "(" there starts one. `label` names the record for
// the callers' messages and is not used here: notes do not name the file.
Record ReadRecord(const std::string& path, std::string bytes, const std::string& encoding,
                  const std::string& label);

// The notes and failures of a record as lines naming the file (`label`)
// and the game: "label, game 2: message" ("label: message" for the file).
std::string NoteLines(const Record& record, const std::string& label, bool failures);

// ---------------------------------------------------------------------------
// What can go wrong with one game

struct Failure {
  enum Kind { kNone, kTree, kSize, kPoint, kIllegal, kRange } kind = kNone;
  std::string message;  // without the file and game
  // For an illegal move:
  int move = 0;         // its number along its line
  int node = 0;         // counted from 1
  int color = 0;        // 1 black, 2 white
  std::string point;    // the value as written ("gd")
  std::string reason;   // "on an occupied point", "a suicide", "off the board",
                        // "retakes a ko"
  explicit operator bool() const { return kind != kNone; }
};

// The first value of a root property (empty when there is none).
std::string_view RootValue(const Properties& properties, std::string_view id);

// Checks that parents and children lists describe one tree rooted at node 0
// and that every property names a node of it.
Failure CheckGame(const GameView& game);

// The number of lines of the board: the root's SZ, 19 when absent.
Failure BoardSize(const GameView& game, int& size);
Failure ParseBoardSize(std::string_view sz, int& size);

// The path from the root along first children, node numbers from 0.
std::vector<std::int32_t> MainLine(const GameView& game);

// The path from the root down to `node`.
std::vector<std::int32_t> PathTo(const GameView& game, std::int32_t node);

// The stones that nodes put on or take off the board: moves (B, W) and setup
// (AB, AW, AE; points or rectangles), setup before moves within a node, in
// node order. A pass is x = y = 0.
struct Stones {
  std::vector<bool> ismove;
  std::vector<int> x, y, color;
  std::vector<std::int32_t> node;  // counted from 0
  std::vector<std::uint32_t> row;  // the property row it comes from
  std::size_t size() const { return ismove.size(); }
};

// The stones of the nodes flagged in `wanted` (all nodes when empty).
Failure GameStones(const GameView& game, int size, const std::vector<bool>& wanted,
                   Stones& out);

// ---------------------------------------------------------------------------
// Replays
//
// Every replay takes `ko`: false (the default), moves are refused only when
// they are off the board, on an occupied point or a suicide, as the board
// engine's own routines refuse them; true, the immediate retake of a
// single-stone ko is refused too ("retakes a ko"). A single-stone ko: a
// move took exactly one stone, and the stone it played stands alone with
// the point it emptied as its only liberty; the retake is the next move, by
// the other colour, on that point, taking exactly that stone back. A pass,
// any other move or a setup stone put on the board in between ends the ko.
// Over a tree, each line keeps the ko of its own position.

// The position after the stones of a path.
struct Position {
  int size = 0;
  int node = 0;            // the last node whose stones were all played, from 0
  std::vector<int> board;  // column-major [y, x]: 0 empty, 1 black, 2 white
  int moves = 0;           // moves played, passes included
  int captured_black = 0, captured_white = 0;
  bool has_last = false;
  int last_x = 0, last_y = 0, last_color = 0, last_move = 0;
  // Stones on the board that were played as moves, in the order played.
  std::vector<int> played_x, played_y, played_color, played_move;
};

// Replays the stones of `path` (node numbers from 0). On an illegal move the
// failure is returned and `position` holds the position before it.
Failure ReplayPath(const GameView& game, int size, const std::vector<std::int32_t>& path,
                   Position& position, bool ko = false);

// The moves of a game, one row per B or W value: along the main line, or of
// every node in tree order (depth-first, children in list order). Rows are
// appended to the columns.
struct MoveRows {
  std::vector<int> node;      // from 1
  std::vector<int> move;      // number along its line, passes counted
  std::vector<int> color;     // 1 black, 2 white
  std::vector<int> x, y;      // from 1, 0 for a pass
  std::vector<int> captured;  // stones the move took off
  // The row of the move before it on its line, counted from 1 within the
  // game (0 for the game's first move): the previous row along the main
  // line; over the tree, the last move on the path from the root.
  std::vector<int> parent;
  // The number of its line: 1 the main line; over the tree, lines are
  // numbered in the depth-first order of the walk, a new number each time
  // a node that is not its parent's first child starts one (the main line
  // only: always 1).
  std::vector<int> variation;
  std::size_t size() const { return node.size(); }
  void Truncate(std::size_t rows);
};
// On an illegal move (or any failure) the failure is returned and the rows
// of the moves played before it stay appended (over the tree: every row the
// walk produced before it, other lines included); a caller that wants none
// of a failed game truncates them (MoveRows::Truncate).
Failure GameMoves(const GameView& game, int size, bool variations, MoveRows& rows,
                  bool ko = false);

// Every change of a board point over the whole tree, depth-first: the
// transitions data frame of the engine, node ids from 1.
Failure ReplayTree(const GameView& game, int size, DataFrame& frame, bool ko = false);

// Boards of the main line after the given numbers of moves (negative: all
// of them; each clamped to the moves the line has when `clamp`, else a
// failure), appended to `boards`
// (size * size values each, column-major [y, x]).
Failure MainLineBoards(const GameView& game, int size, const std::vector<int>& moves,
                       bool clamp, std::vector<int>& boards, bool ko = false);

// Every point change of the main line as the board engine records it
// (board.h's Transition: moves and passes, captures, setup), in order; on
// an illegal move the changes before it are kept and the failure returned.
Failure MainLineChanges(const GameView& game, int size, std::vector<Transition>& changes);

// ---------------------------------------------------------------------------
// Game facts

// The root values game_info() reads, in this order, and counts.
extern const char* const kInfoIds[12];
struct Info {
  std::string_view value[12];
  bool present[12] = {};
  int size = 0, nodes = 0, moves = 0, setup = 0, variations = 0;
};
Failure GameInfo(const GameView& game, Info& info);
// GameInfo() but the moves and the setup stones of the main line (left 0).
Failure GameFacts(const GameView& game, Info& info);

// GameInfo() and MainLineChanges() of a game at once, its main line and its
// stones found once: the failure the first of them gives (the info whole
// only without a failure or with an illegal move).
Failure MainLineInfo(const GameView& game, Info& info, std::vector<Transition>& changes);

// ---------------------------------------------------------------------------
// Walks

// Depth-first over the tree from the root, children in list order, with an
// explicit stack: `enter(node)` plays a node on `engine` (the board engine)
// and returns a Failure, which stops the walk; the engine is rewound to the
// state it had on entry when the walk leaves a node.
template <typename Engine, typename Enter>
Failure WalkTree(const GameView& game, Engine& engine, Enter enter) {
  struct Visit {
    std::int32_t node;
    decltype(engine.Save()) entry;
    std::size_t next_child;
  };
  std::vector<Visit> stack;
  auto visit = [&](std::int32_t node) {
    stack.push_back(Visit{node, engine.Save(), 0});
    return enter(node);
  };
  if (Failure failure = visit(0)) return failure;
  while (!stack.empty()) {
    Visit& top = stack.back();
    const auto kids = (*game.children)[static_cast<std::size_t>(top.node)];
    if (top.next_child < kids.size()) {
      if (Failure failure = visit(kids[top.next_child++])) return failure;
      continue;
    }
    engine.Restore(top.entry);
    stack.pop_back();
  }
  return Failure();
}

}  // namespace record
}  // namespace ishikor

#endif
