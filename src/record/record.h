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

// The bytes of a file. False with `error` set ("no such file", "is a
// directory", "the file is empty", ...) when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// A record's text decoded to UTF-8.
struct Decoded {
  std::string text;      // valid UTF-8, without a byte-order mark
  std::string encoding;  // the encoding it was read in ("UTF-8", "CP932", ...)
  std::size_t invalid = 0;  // bytes replaced by U+FFFD
  std::string declared;     // the CA[] value that chose it, as written
  bool unknown = false;     // CA[] named an encoding iconv does not know
  bool guessed = false;     // no CA[] and not UTF-8: the encoding is a guess
  bool fixed = false;       // given by the caller or a byte-order mark
};

// The iconv name for an encoding label as records write it (case and
// punctuation ignored; GB2312 and GBK read as GB18030, Shift_JIS as CP932,
// EUC-KR as CP949, Latin-1 and ASCII as Windows-1252, ...); the label itself
// for other names. Empty for an empty label.
std::string CanonicalEncoding(std::string_view label);

// Decodes a record. `encoding` empty: a byte-order mark, else the first
// CA[] of the record, else UTF-8 (a guess when the bytes are not UTF-8).
// Otherwise `encoding` is used whatever CA[] says. Throws (through Stop)
// when `encoding` is given and iconv does not know it. When the bytes are
// the text already they are moved into it, leaving `raw` empty.
Decoded DecodeRecord(std::string& raw, const std::string& encoding);

// Decodes `raw` in the iconv encoding `encoding`: UTF-8 is validated, every
// invalid byte replaced by U+FFFD and counted.
void DecodeAs(std::string_view raw, const std::string& encoding, Decoded& out);

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
bool ValidUtf8(std::string_view text);

// The warning text for a decoded record ("" when there is nothing to say);
// `label` names the file.
std::string EncodingNote(const Decoded& decoded, const std::string& label);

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

// A record read and parsed, or why it could not be.
struct Record {
  std::vector<ParsedGame> games;
  std::string error;    // set when the record gave no game
  std::string warning;  // the encoding note
};

// Splits decoded text into its game trees and parses each one. A game tree
// whose root CA[] names another encoding than the one the record was read
// in is decoded again from `raw` in its own (unless the encoding was fixed).
Record ParseRecord(std::string raw, Decoded decoded, const std::string& label);

// Reads, decodes and parses the record in a file (`path`) or given as bytes
// (`bytes`, with `path` empty); `label` names it in messages.
Record ReadRecord(const std::string& path, std::string bytes, const std::string& encoding,
                  const std::string& label);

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
  std::string reason;   // "on an occupied point", "a suicide", "off the board"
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
                   Position& position);

// The moves of a game, one row per B or W value: along the main line, or of
// every node in tree order. Rows are appended to the columns.
struct MoveRows {
  std::vector<int> node;      // from 1
  std::vector<int> move;      // number along its line, passes counted
  std::vector<int> color;     // 1 black, 2 white
  std::vector<int> x, y;      // from 1, 0 for a pass
  std::vector<int> captured;  // stones the move took off
  std::size_t size() const { return node.size(); }
  void Truncate(std::size_t rows);
};
Failure GameMoves(const GameView& game, int size, bool variations, MoveRows& rows);

// Every change of a board point over the whole tree, depth-first: the
// transitions data frame of the engine, node ids from 1.
Failure ReplayTree(const GameView& game, int size, DataFrame& frame);

// Boards of the main line after the given numbers of moves (negative: all
// of them; each clamped to the moves the line has when `clamp`, else a
// failure), appended to `boards`
// (size * size values each, column-major [y, x]).
Failure MainLineBoards(const GameView& game, int size, const std::vector<int>& moves,
                       bool clamp, std::vector<int>& boards);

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

}  // namespace record
}  // namespace ishikor

#endif
