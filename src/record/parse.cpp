// A record split into game trees, each found on the bytes and decoded on
// its own (decode.cpp), and each tree into nodes and properties. A tree
// that gives no game is a failure of its own; the others are kept.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/support.h"
#include "record/record.h"
#include "sgf/scan.h"
#include "sgf/sgf.h"

namespace ishikor {
namespace record {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
// The white space of PCRE's \s: space, tab, line feed, vertical tab, form
// feed, carriage return.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A stretch of the text, as it is or rewritten into the buffer of
// unescaped values: kText a view of the text; kEscaped a value of the text
// whose escapes are to be resolved, kLowered an identifier whose lower-case
// letters are to be dropped (both then moved into the buffer, kBuffered).
struct Piece {
  enum Kind : std::uint8_t { kText, kEscaped, kLowered, kBuffered };
  std::uint32_t begin;
  std::uint32_t length;
  Kind kind;
};

// The identifier of the text [b, e) (letters, some lower-case) as it is
// read, appended to `buffer`: without its lower-case letters, or in upper
// case when it holds only lower-case ones.
void Lowered(const char* text, std::size_t b, std::size_t e, std::string& buffer) {
  bool upper = false;
  for (std::size_t i = b; i < e; ++i) upper = upper || !IsLower(text[i]);
  for (std::size_t i = b; i < e; ++i) {
    if (!upper) {
      buffer += static_cast<char>(text[i] - 'a' + 'A');
    } else if (!IsLower(text[i])) {
      buffer += text[i];
    }
  }
}

// Appends the value text [from, to) with its escapes resolved to `buffer`:
// a backslash before a line break removes both (a soft line break), before
// any other byte stands for that byte.
void Unescape(const char* text, std::size_t from, std::size_t to, std::string& buffer) {
  std::size_t i = from;
  while (i < to) {
    const char c = text[i];
    if (c != '\\' || i + 1 >= to) {
      buffer += c;
      ++i;
      continue;
    }
    const char next = text[i + 1];
    if (next == '\n' || next == '\r') {
      i += 2;
      if (i < to && (text[i] == '\n' || text[i] == '\r') && text[i] != next) ++i;
      continue;
    }
    buffer += next;
    i += 2;
  }
}

// Every property value of the nodes, in record order. A value follows the
// identifier written right before it (white space between them allowed);
// a value written without one belongs to the identifier before it in the
// same node (AB[aa][bb]), and one with none before it is dropped.
// Lower-case letters of identifiers are dropped (AddBlack is AB); an
// identifier of lower-case letters only is read in upper case.
void SplitProperties(const std::string& text, const std::vector<TextSpan>& nodes,
                     ParsedGame& game) {
  const char* const base = text.data();
  std::vector<Piece> ids, values;
  std::vector<std::int32_t>& owner_node = game.properties.node;
  // The bytes the rewritten pieces take at most (their length in the text):
  // the buffer is made that large once, not grown by doubling.
  std::size_t rewritten = 0;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const std::size_t end = nodes[k].begin + nodes[k].length;
    std::size_t pos = nodes[k].begin;
    bool named = false;
    Piece id{0, 0, Piece::kText};
    while (pos < end) {
      const void* hit = std::memchr(base + pos, '[', end - pos);
      if (hit == nullptr) break;
      const std::size_t open = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
      const std::size_t close = scan::EscapedValueEnd(base, open + 1, end);
      if (close >= end) break;
      std::size_t e = open;
      while (e > pos && IsSpace(base[e - 1])) --e;
      std::size_t b = e;
      while (b > pos && IsLetter(base[b - 1])) --b;
      if (b < e) {
        named = true;
        bool lower = false;
        for (std::size_t i = b; i < e && !lower; ++i) lower = IsLower(base[i]);
        id = Piece{static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e - b),
                   lower ? Piece::kLowered : Piece::kText};
      }
      if (named) {
        const bool escaped = std::memchr(base + open + 1, '\\', close - open - 1) != nullptr;
        values.push_back(Piece{static_cast<std::uint32_t>(open + 1),
                               static_cast<std::uint32_t>(close - open - 1),
                               escaped ? Piece::kEscaped : Piece::kText});
        if (escaped) rewritten += close - open - 1;
        ids.push_back(id);
        // An identifier to rewrite is rewritten for each of its values.
        if (id.kind == Piece::kLowered) rewritten += id.length;
        owner_node.push_back(static_cast<std::int32_t>(k));
      }
      pos = close + 1;
    }
  }
  owner_node.shrink_to_fit();
  std::string& buffer = *game.unescaped;
  buffer.reserve(rewritten);
  const auto rewrite = [&](Piece& piece) {
    if (piece.kind != Piece::kEscaped && piece.kind != Piece::kLowered) return;
    const std::size_t at = buffer.size();
    if (piece.kind == Piece::kEscaped) {
      Unescape(base, piece.begin, piece.begin + piece.length, buffer);
    } else {
      Lowered(base, piece.begin, piece.begin + piece.length, buffer);
    }
    piece = Piece{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(buffer.size() - at),
                  Piece::kBuffered};
  };
  for (std::size_t i = 0; i < ids.size(); ++i) {
    rewrite(ids[i]);
    rewrite(values[i]);
  }
  // The buffer is complete: views into it stay valid from here on.
  auto view = [&](const Piece& piece) {
    const char* from = piece.kind == Piece::kBuffered ? buffer.data() : base;
    return std::string_view(from + piece.begin, piece.length);
  };
  game.properties.id.reserve(ids.size());
  game.properties.value.reserve(values.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    game.properties.id.push_back(view(ids[i]));
    game.properties.value.push_back(view(values[i]));
  }
}

// What a game tree that the file ends inside lacks, found on its decoded
// text [begin, end): the closing parentheses, and the end of what it holds
// complete. A value cut short is dropped with its identifier; so is the
// last node when it holds no complete property (";W[" or a lone ";").
struct Cut {
  bool cut = false;             // the tree is not closed
  std::size_t keep = 0;         // the text kept ends here
  std::size_t parentheses = 0;  // the ")" to add
  bool value = false;           // it ends inside a value
  std::string id;               // that value's identifier (empty: one of a list)
  int node = 0;                 // the node it ends in, from 1
  bool dropped = false;         // that node held no complete property and is dropped
};

Cut FindCut(const std::string& text, std::size_t begin, std::size_t end) {
  Cut cut;
  std::size_t depth = 0, open = 0, last = begin;
  char last_char = '(';
  bool value = false, complete = false;  // a value is open; the last node holds a complete one
  int nodes = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (value) {
      if (c == '\\') {
        ++i;
      } else if (c == ']') {
        value = false;
        complete = true;
      }
      continue;
    }
    if (c == '[') {
      value = true;
      open = i;
    } else if (c == ';') {
      ++nodes;
      last = i;
      last_char = c;
      complete = false;
    } else if (c == '(') {
      ++depth;
      last = i;
      last_char = c;
    } else if (c == ')') {
      last = i;
      last_char = c;
      if (depth > 0 && --depth == 0) return cut;
    }
  }
  cut.cut = true;
  cut.parentheses = depth;
  cut.node = nodes;
  cut.keep = end;
  if (value) {
    cut.value = true;
    std::size_t e = open;
    while (e > begin && IsSpace(text[e - 1])) --e;
    std::size_t b = e;
    while (b > begin && IsLetter(text[b - 1])) --b;
    cut.id = text.substr(b, e - b);
    cut.keep = b < e ? b : open;
  }
  if (last_char == ';' && !complete) {
    cut.keep = last;
    cut.dropped = true;
  }
  return cut;
}

// The note on a tree cut short: what was dropped and added.
std::string CutNote(const Cut& cut) {
  std::string note = "the record is cut short";
  const std::string node = "node " + std::to_string(cut.node);
  if (cut.value) {
    note += " inside a value of " + (cut.id.empty() ? std::string("a list") : cut.id) + " in " + node;
    note += cut.dropped ? ", which held no complete property and was dropped"
                        : " (the value was dropped, the node's complete properties kept)";
  } else if (cut.dropped) {
    note += " in " + node + ", which held no complete property and was dropped";
  }
  if (cut.parentheses > 0) {
    note += "; " + std::to_string(cut.parentheses) + " missing ')' added";
  }
  return note;
}

// Parses the game tree of `text` whose "(" is at `start`; "" or why it
// gives no game.
std::string ParseGameTree(std::shared_ptr<const std::string> text, std::size_t start, int index,
                          ParsedGame& game) {
  SgfTree tree;
  std::uint32_t position = static_cast<std::uint32_t>(start + 1);
  ParseSgfBranch(*text, position, -1, tree, true);
  if (tree.node_count == 0) return "the game tree holds no node";
  const std::size_t n = tree.node_count;
  std::size_t longest = 0, at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0 && tree.parent[i] < 0) return "the game tree holds several trees and no node before them";
    if (tree.data[i].length > longest) {
      longest = tree.data[i].length;
      at = i;
    }
  }
  if (longest > kMaxRString) {
    return "node " + std::to_string(at + 1) + ": " + SizeFailure(0, longest);
  }
  game.text = std::move(text);
  game.index = index;
  game.node_text = std::move(tree.data);
  game.parent = std::move(tree.parent);
  game.children.values.reserve(n);
  game.children.starts.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::uint32_t child : tree.children[i]) {
      game.children.values.push_back(static_cast<std::int32_t>(child));
    }
    game.children.CloseList();
  }
  game.unescaped = std::make_shared<std::string>();
  SplitProperties(*game.text, game.node_text, game);
  return std::string();
}

// Reads the game tree numbered `number`, found and decoded in `tree`, whose
// "(" is at `begin` of the record's bytes `bytes`: a game, or a failure,
// and its notes.
void ReadTree(const std::shared_ptr<const std::string>& bytes, std::size_t begin, TreeBytes& tree,
              int number, Record& record) {
  Decoded& decoded = tree.decoded;
  const std::string note = EncodingNote(decoded);
  if (!note.empty()) record.notes.push_back(Note{number, "encoding", note});
  std::shared_ptr<const std::string> text = bytes;
  std::size_t start = begin, stop = tree.end;
  if (decoded.oversize > 0) {
    record.failures.push_back(TreeFailure{number, SizeFailure(decoded.oversize, 0)});
    return;
  }
  if (!decoded.same) {
    text = std::make_shared<const std::string>(std::move(decoded.text));
    start = 0;
    stop = text->size();
  }
  // A tree known to be closed is not looked at again.
  const Cut cut = tree.closed ? Cut() : FindCut(*text, start, stop);
  if (cut.cut) {
    // Completed in a copy of its own.
    std::string completed = text->substr(start, cut.keep - start);
    completed.append(cut.parentheses, ')');
    text = std::make_shared<const std::string>(std::move(completed));
    start = 0;
    record.notes.push_back(Note{number, "damaged", CutNote(cut)});
  }
  // Positions in the text are 32-bit (a shared record is below 2 GB).
  const std::string too_large = SizeFailure(text->size() - start, 0);
  if (!too_large.empty()) {
    record.failures.push_back(TreeFailure{number, too_large});
    return;
  }
  ParsedGame game;
  const std::string why = ParseGameTree(std::move(text), start, number, game);
  if (why.empty()) {
    record.games.push_back(std::move(game));
  } else {
    record.failures.push_back(TreeFailure{number, why});
  }
}

}  // namespace

GameView ParsedGame::View() const { return GameView{&parent, &children, &properties}; }

std::string SizeFailure(std::size_t text, std::size_t longest) {
  if (text > kMaxTreeText) {
    return "its text decoded to UTF-8 is " + std::to_string(text) +
           " bytes, more than the 4 GB (2^32 - 1 bytes) a game tree may hold";
  }
  if (longest > kMaxRString) {
    return "its text is " + std::to_string(longest) +
           " bytes, more than R's limit of 2^31 - 1 bytes for a string";
  }
  return std::string();
}

Record ReadRecord(const std::string& path, std::string bytes, const std::string& encoding,
                  const std::string& /*label*/) {
  Record record;
  if (!path.empty() && !ReadFileBytes(path, bytes, record.error)) return record;
  std::string fixed;
  if (!encoding.empty()) {
    fixed = CanonicalEncoding(encoding);
    if (!KnownEncoding(fixed)) Stop("unknown encoding '" + encoding + "'");
  }
  std::size_t mark = 0;
  const std::string marked = ByteOrderMark(bytes, mark);
  if (fixed.empty()) fixed = marked;
  if (WideEncoding(fixed)) {
    // No byte of these is ASCII: the file is decoded as a whole, and its
    // game trees found in the text.
    Decoded whole;
    DecodeAs(std::string_view(bytes).substr(mark), fixed, whole);
    const std::string note = EncodingNote(whole);
    if (!note.empty()) record.notes.push_back(Note{0, "encoding", note});
    const std::string too_large = SizeFailure(whole.text.size(), 0);
    if (!too_large.empty()) {
      record.error = too_large;
      return record;
    }
    bytes.swap(whole.text);
    mark = 0;
    fixed = "UTF-8";
  }
  if (std::memchr(bytes.data() + mark, '\0', bytes.size() - mark) != nullptr) {
    record.error = "the record holds a nul byte";
    return record;
  }
  const auto shared = std::make_shared<const std::string>(std::move(bytes));
  const std::string_view all(*shared);
  const std::vector<Declaration> declared =
      fixed.empty() ? FindDeclarations(all) : std::vector<Declaration>();
  std::size_t next = 0, wrapping = 0;
  int number = 0;
  bool found = false;
  const std::size_t n = all.size();
  for (std::size_t i = mark; i < n;) {
    const char c = all[i];
    if (c == ')' && wrapping > 0) --wrapping;
    if (c != '(') {
      ++i;
      continue;
    }
    found = true;
    std::size_t j = i + 1;
    while (j < n && IsSpace(all[j])) ++j;
    if (j < n && all[j] == '(') {
      // A "(" around game trees: each tree inside is a game of its own.
      ++wrapping;
      i = j;
      continue;
    }
    ++number;
    if (j >= n || all[j] == ')') {
      record.failures.push_back(TreeFailure{
          number, j >= n ? "the file ends with a '(' that opens no game tree"
                         : "the game tree '()' holds no node"});
      i = j + 1;
      continue;
    }
    TreeBytes tree;
    DecodeTree(all, i, fixed, declared, next, tree);
    ReadTree(shared, i, tree, number, record);
    i = tree.end;
  }
  if (!found) {
    record.error = "no game tree found (no '(' in the record)";
  } else if (wrapping > 0) {
    record.notes.push_back(
        Note{0, "damaged", "the record is cut short: the '(' around its game trees is not closed"});
  }
  return record;
}

std::string NoteLines(const Record& record, const std::string& label, bool failures) {
  std::string lines;
  auto add = [&](int game, const std::string& message) {
    if (!lines.empty()) lines += '\n';
    lines += label;
    if (game > 0) lines += ", game " + std::to_string(game);
    lines += ": " + message;
  };
  for (const Note& note : record.notes) add(note.game, note.message);
  if (failures) {
    for (const TreeFailure& failure : record.failures) add(failure.game, failure.message);
  }
  return lines;
}

}  // namespace record
}  // namespace ishikor
