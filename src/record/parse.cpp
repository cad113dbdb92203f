// A decoded record split into game trees, nodes and properties.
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

// Where the top-level game trees of a text start (each at its "("), found
// outside property values; a ")" with no tree open is ignored. `open` is the
// number of parentheses left open at the end.
std::vector<std::size_t> GameTreeStarts(const std::string& text, std::size_t& open) {
  std::vector<std::size_t> starts;
  const char* const base = text.data();
  const std::size_t n = text.size();
  std::size_t depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = base[i];
    if (c == '[') {
      i = scan::EscapedValueEnd(base, i + 1, n);
    } else if (c == '(') {
      if (depth == 0) starts.push_back(i);
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  open = depth;
  return starts;
}

// A stretch of the text or of the buffer of unescaped values.
struct Piece {
  std::uint32_t begin;
  std::uint32_t length;
  bool buffered;
};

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
  std::string& buffer = *game.unescaped;
  std::vector<Piece> ids, values;
  std::vector<std::int32_t>& owner_node = game.properties.node;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    const std::size_t end = nodes[k].begin + nodes[k].length;
    std::size_t pos = nodes[k].begin;
    bool named = false;
    Piece id{0, 0, false};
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
        bool lower = false, upper = false;
        for (std::size_t i = b; i < e; ++i) (IsLower(base[i]) ? lower : upper) = true;
        if (!lower) {
          id = Piece{static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(e - b), false};
        } else {
          const std::size_t at = buffer.size();
          for (std::size_t i = b; i < e; ++i) {
            if (!upper) {
              buffer += static_cast<char>(base[i] - 'a' + 'A');
            } else if (!IsLower(base[i])) {
              buffer += base[i];
            }
          }
          id = Piece{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(buffer.size() - at),
                     true};
        }
      }
      if (named) {
        const char* const escape = static_cast<const char*>(
            std::memchr(base + open + 1, '\\', close - open - 1));
        if (escape == nullptr) {
          values.push_back(Piece{static_cast<std::uint32_t>(open + 1),
                                 static_cast<std::uint32_t>(close - open - 1), false});
        } else {
          const std::size_t at = buffer.size();
          Unescape(base, open + 1, close, buffer);
          values.push_back(Piece{static_cast<std::uint32_t>(at),
                                 static_cast<std::uint32_t>(buffer.size() - at), true});
        }
        ids.push_back(id);
        owner_node.push_back(static_cast<std::int32_t>(k));
      }
      pos = close + 1;
    }
  }
  // The buffer is complete: views into it stay valid from here on.
  auto view = [&](const Piece& piece) {
    const char* from = piece.buffered ? buffer.data() : base;
    return std::string_view(from + piece.begin, piece.length);
  };
  game.properties.id.reserve(ids.size());
  game.properties.value.reserve(values.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    game.properties.id.push_back(view(ids[i]));
    game.properties.value.push_back(view(values[i]));
  }
}

// Parses the game tree whose "(" is at `start`; false when it holds no
// complete node.
bool ParseGameTree(std::shared_ptr<const std::string> text, std::size_t start, int index,
                   ParsedGame& game) {
  SgfTree tree;
  std::uint32_t position = static_cast<std::uint32_t>(start + 1);
  ParseSgfBranch(*text, position, -1, tree, true);
  if (tree.node_count == 0) return false;
  const std::size_t n = tree.node_count;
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
  return true;
}

// The byte position of the `count`-th "(" (from 0) of `text`.
std::size_t NthOpening(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (;;) {
    at = text.find('(', at);
    if (count-- == 0 || at == std::string_view::npos) return at;
    ++at;
  }
}

// The number of "(" before position `end` of `text`.
std::size_t CountOpenings(std::string_view text, std::size_t end) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < end; ++i) count += text[i] == '(';
  return count;
}

// A game tree whose first branch starts with a nested one ("((;B[aa])
// (;B[bb]))", several game trees wrapped in one pair of parentheses) has a
// root for each: every root and the nodes below it become a game of their
// own. A root's nodes follow it in the node order, up to the next root.
void SplitRoots(std::vector<ParsedGame>& games) {
  std::vector<ParsedGame> out;
  for (ParsedGame& game : games) {
    const std::size_t n = game.parent.size();
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < n; ++i) {
      if (game.parent[i] < 0) roots.push_back(i);
    }
    if (roots.size() <= 1) {
      out.push_back(std::move(game));
      continue;
    }
    roots.push_back(n);
    std::size_t row = 0;
    for (std::size_t r = 0; r + 1 < roots.size(); ++r) {
      const std::size_t from = roots[r], to = roots[r + 1];
      const auto shift = static_cast<std::int32_t>(from);
      ParsedGame part;
      part.text = game.text;
      part.unescaped = game.unescaped;
      part.node_text.assign(game.node_text.begin() + static_cast<std::ptrdiff_t>(from),
                            game.node_text.begin() + static_cast<std::ptrdiff_t>(to));
      for (std::size_t i = from; i < to; ++i) {
        part.parent.push_back(i == from ? -1 : game.parent[i] - shift);
        for (const std::int32_t child : game.children[i]) part.children.values.push_back(child - shift);
        part.children.CloseList();
      }
      const Properties& all = game.properties;
      for (; row < all.size() && static_cast<std::size_t>(all.node[row]) < to; ++row) {
        part.properties.node.push_back(all.node[row] - shift);
        part.properties.id.push_back(all.id[row]);
        part.properties.value.push_back(all.value[row]);
      }
      out.push_back(std::move(part));
    }
  }
  for (std::size_t k = 0; k < out.size(); ++k) out[k].index = static_cast<int>(k) + 1;
  games = std::move(out);
}

}  // namespace

GameView ParsedGame::View() const { return GameView{&parent, &children, &properties}; }

Record ParseRecord(std::string raw, Decoded decoded, const std::string& label) {
  Record record;
  if (std::memchr(decoded.text.data(), '\0', decoded.text.size()) != nullptr) {
    record.error = "the record holds a nul byte";
    return record;
  }
  std::size_t open = 0;
  std::vector<std::size_t> starts = GameTreeStarts(decoded.text, open);
  if (starts.empty()) {
    record.error = "no game tree found (no '(' in the record)";
    return record;
  }
  // A record cut short keeps its last node: the missing closing
  // parentheses are added.
  decoded.text.append(open, ')');
  auto text = std::make_shared<const std::string>(std::move(decoded.text));
  record.games.resize(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k) {
    if (!ParseGameTree(text, starts[k], static_cast<int>(k) + 1, record.games[k])) {
      record.games.clear();
      record.error = "the game tree holds no complete node";
      return record;
    }
  }
  // A game tree may name another encoding in its own root than the one the
  // record was read in; it is read again from its bytes. The trees start at
  // a "(", which is one byte in every encoding handled here, so the n-th "("
  // of the text is the n-th "(" byte of the record.
  std::string notes = EncodingNote(decoded, label);
  if (!decoded.fixed && starts.size() > 1) {
    const std::string_view source = raw.empty() ? std::string_view(*text) : std::string_view(raw);
    for (std::size_t k = 0; k < starts.size(); ++k) {
      ParsedGame& game = record.games[k];
      const std::string_view declared = RootValue(game.properties, "CA");
      const std::string wanted = CanonicalEncoding(declared);
      if (wanted.empty() || wanted == decoded.encoding) continue;
      const std::size_t from = NthOpening(source, CountOpenings(*text, starts[k]));
      const std::size_t to = k + 1 < starts.size()
                                 ? NthOpening(source, CountOpenings(*text, starts[k + 1]))
                                 : source.size();
      if (from == std::string_view::npos || to == std::string_view::npos || to < from) continue;
      Decoded again;
      again.declared = std::string(declared);
      DecodeAs(source.substr(from, to - from), wanted, again);
      again.text.append(k + 1 == starts.size() ? open : 0, ')');
      const std::string note = EncodingNote(again, label + ", game " + std::to_string(k + 1));
      if (!note.empty()) notes += (notes.empty() ? "" : "\n") + note;
      auto own = std::make_shared<const std::string>(std::move(again.text));
      ParsedGame reread;
      if (ParseGameTree(own, 0, static_cast<int>(k) + 1, reread)) game = std::move(reread);
    }
  }
  SplitRoots(record.games);
  record.warning = std::move(notes);
  return record;
}

Record ReadRecord(const std::string& path, std::string bytes, const std::string& encoding,
                  const std::string& label) {
  Record record;
  if (!path.empty() && !ReadFileBytes(path, bytes, record.error)) return record;
  Decoded decoded = DecodeRecord(bytes, encoding);
  return ParseRecord(std::move(bytes), std::move(decoded), label);
}

}  // namespace record
}  // namespace ishikor
