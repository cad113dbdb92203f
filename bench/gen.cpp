// Deterministic inputs for the benchmark.
//
//   gen OUTDIR [SEED [COUNT]]
//
// writes into OUTDIR:
//   big.sgf         a 19x19 record of about 20 MB and 200,000 nodes: a main
//                   line of 250 moves and thousands of variations of 1 to 60
//                   moves that branch off at random depths; most nodes carry a
//                   comment holding \], (, ), ; and [
//   big.stones      the moves of big.sgf, one line per node that has one:
//                   node x y color (node numbered from 1 in document order)
//   big.parent      the parent of every node of big.sgf in document order
//                   (1-based, 0 for the root), one per line
//   deep2000.sgf    records nested 2,000 and 20,000 levels deep: every level
//   deep20000.sgf   is a kept branch and a sibling variation (kept branch
//                   first, for pruning with keep_first TRUE)
//   deep2000-last.sgf, deep20000-last.sgf  the same with the kept branch last
//                   (for keep_first FALSE)
//   collection/NNNNN.sgf  COUNT (20,000) records of one 19x19 game each, as
//                   servers and programs write them: root properties in their
//                   orders and spellings (KGS, OGS, Fox, Tygem, IGS, engine
//                   matches, tournaments), 150 to 350 moves, passes at the
//                   end, a few with handicap stones (AB) or in a legacy
//                   charset (GB2312, EUC-KR), up to 4 short variations,
//                   comments (chat, long reviews, escaped \] and \\)
//   list-collection the paths of the collection, one per line
//
// The moves are legal under the board engine's rules (captures, no suicide,
// no playing on a stone, no ko rule); bench.R replays them with the engine.
// Nothing here recurses: the tree is written with an explicit stack.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rng {
  std::uint64_t s;
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
};

constexpr int kSize = 19;
constexpr int kW = kSize + 2;

// A plain board with a frame: 0 empty, 1 black, 2 white, 3 frame.
struct Board {
  std::vector<int> p = std::vector<int>(kW * kW, 0);
  std::vector<int> mark = std::vector<int>(kW * kW, 0);
  int stamp = 0;
  Board() {
    for (int i = 0; i < kW; ++i) {
      p[i] = p[(kW - 1) * kW + i] = p[i * kW] = p[i * kW + kW - 1] = 3;
    }
  }
  bool HasLiberty(int at) {
    const int c = p[at];
    ++stamp;
    std::vector<int> stack{at};
    mark[at] = stamp;
    while (!stack.empty()) {
      const int q = stack.back();
      stack.pop_back();
      for (int d : {-1, 1, -kW, kW}) {
        const int n = q + d;
        if (p[n] == 0) return true;
        if (p[n] == c && mark[n] != stamp) {
          mark[n] = stamp;
          stack.push_back(n);
        }
      }
    }
    return false;
  }
  // Takes the chain at `at` off the board; answers the number of stones.
  int Remove(int at) {
    const int c = p[at];
    std::vector<int> stack{at};
    p[at] = 0;
    int removed = 1;
    while (!stack.empty()) {
      const int q = stack.back();
      stack.pop_back();
      for (int d : {-1, 1, -kW, kW}) {
        if (p[q + d] == c) {
          p[q + d] = 0;
          ++removed;
          stack.push_back(q + d);
        }
      }
    }
    return removed;
  }
  // Stones taken by the last legal play, and one point they stood on.
  int taken = 0, taken_at = 0;
  // Plays colour c at point `at` when that is legal; answers whether it was.
  bool Play(int at, int c) {
    if (p[at] != 0) return false;
    const int o = 3 - c;
    p[at] = c;
    bool captures = false;
    taken = 0;
    for (int d : {-1, 1, -kW, kW}) {
      if (p[at + d] == o && !HasLiberty(at + d)) {
        taken_at = at + d;
        taken += Remove(at + d);
        captures = true;
      }
    }
    if (!captures && !HasLiberty(at)) {
      p[at] = 0;
      return false;
    }
    return true;
  }
};

struct Node {
  int parent = -1;
  int x = 0, y = 0, color = 0;  // color 0: no move (the root)
  std::vector<int> children;
};

std::string Comment(Rng& rng, int id) {
  static const char* words[] = {"tenuki", "atari", "ladder", "ko", "sente",
                                "gote", "miai", "aji", "shape", "thickness"};
  std::string c = "C[";
  c += "move " + std::to_string(id) + ": ";
  c += words[rng.Below(10)];
  c += " \\] (see a) or (b); [then ";
  c += words[rng.Below(10)];
  c += "\\] ; try ";
  c += words[rng.Below(10)];
  c += " ) (";
  c += words[rng.Below(10)];
  c += " first, then look again; ";
  c += words[rng.Below(10)];
  c += "]";
  return c;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    std::exit(1);
  }
}

void Big(const std::string& dir, Rng& rng) {
  const int kMain = 250, kNodes = 200000;
  std::vector<Node> tree(1);
  auto play_from = [&](int from, int length) {
    // Rebuild the position at `from`.
    std::vector<int> path;
    for (int v = from; v > 0; v = tree[v].parent) path.push_back(v);
    Board b;
    int last = 2;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      const Node& n = tree[*it];
      if (!b.Play(n.y * kW + n.x, n.color)) {
        std::cerr << "replay failed\n";
        std::exit(1);
      }
      last = n.color;
    }
    int at = from;
    for (int k = 0; k < length && static_cast<int>(tree.size()) < kNodes; ++k) {
      const int c = 3 - last;
      bool played = false;
      for (int attempt = 0; attempt < 200 && !played; ++attempt) {
        const int x = 1 + static_cast<int>(rng.Below(kSize));
        const int y = 1 + static_cast<int>(rng.Below(kSize));
        if (b.Play(y * kW + x, c)) {
          Node n;
          n.parent = at;
          n.x = x;
          n.y = y;
          n.color = c;
          tree.push_back(n);
          const int id = static_cast<int>(tree.size()) - 1;
          tree[at].children.push_back(id);
          at = id;
          played = true;
        }
      }
      if (!played) break;
      last = c;
    }
  };
  play_from(0, kMain);
  std::vector<int> main_line;
  for (int v = 0;;) {
    main_line.push_back(v);
    if (tree[v].children.empty()) break;
    v = tree[v].children[0];
  }
  while (static_cast<int>(tree.size()) < kNodes) {
    int from;
    if (rng.Below(3) == 0) {
      from = main_line[rng.Below(static_cast<unsigned>(main_line.size()))];
    } else {
      from = static_cast<int>(rng.Below(static_cast<unsigned>(tree.size())));
    }
    play_from(from, 1 + static_cast<int>(rng.Below(60)));
  }

  // Write the record in document order, numbering nodes as a parser does.
  std::string sgf;
  sgf.reserve(24u << 20);
  std::string stones, parents;
  std::vector<int> number(tree.size(), 0);
  int next = 0;
  // Stack entries: a node to write, a branch to open (its first node) or a
  // closing parenthesis.
  enum Kind { kNode, kBranch, kClose };
  std::vector<std::pair<Kind, int>> stack{{kNode, 0}};
  sgf += "(";
  while (!stack.empty()) {
    const auto [kind, v] = stack.back();
    stack.pop_back();
    if (kind == kClose) {
      sgf += ")";
      continue;
    }
    if (kind == kBranch) {
      sgf += "(";
      stack.push_back({kClose, 0});
      stack.push_back({kNode, v});
      continue;
    }
    number[v] = ++next;
    parents += std::to_string(v == 0 ? 0 : number[tree[v].parent]) + "\n";
    const Node& n = tree[v];
    sgf += ";";
    if (v == 0) {
      sgf += "FF[4]GM[1]SZ[19]CA[UTF-8]PB[Black (bench)]PW[White; bench]"
             "C[generated record \\] with [brackets] and (parens)]";
    } else {
      sgf += n.color == 1 ? "B[" : "W[";
      sgf += static_cast<char>('a' + n.x - 1);
      sgf += static_cast<char>('a' + n.y - 1);
      sgf += "]";
      stones += std::to_string(next) + " " + std::to_string(n.x) + " " +
                std::to_string(n.y) + " " + std::to_string(n.color) + "\n";
      if (rng.Below(10) != 0) sgf += Comment(rng, next);
    }
    if (rng.Below(16) == 0) sgf += "\n";
    if (n.children.size() == 1) {
      stack.push_back({kNode, n.children[0]});
    } else {
      for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
        stack.push_back({kBranch, *it});
      }
    }
  }
  sgf += ")\n";
  WriteFile(dir + "/big.sgf", sgf);
  WriteFile(dir + "/big.stones", stones);
  WriteFile(dir + "/big.parent", parents);
  std::cout << "big.sgf: " << sgf.size() << " bytes, " << tree.size()
            << " nodes, main line " << main_line.size() - 1 << " moves\n";
}

void Deep(const std::string& dir, int levels, Rng& rng) {
  auto point = [&rng] {
    std::string s;
    s += static_cast<char>('a' + rng.Below(19));
    s += static_cast<char>('a' + rng.Below(19));
    return s;
  };
  std::string first = "(", last = "(";
  for (int i = 0; i < levels; ++i) {
    const std::string node = ";B[" + point() + "]C[" + std::to_string(i) + "]";
    const std::string sibling = "(;W[" + point() + "])";
    first += node + "(";
    last += node + sibling + "(";
  }
  first += ";W[aa]";
  last += ";W[aa]";
  for (int i = 0; i < levels; ++i) {
    first += ")(;W[" + point() + "])";
    last += ")";
  }
  first += ")\n";
  last += ")\n";
  WriteFile(dir + "/deep" + std::to_string(levels) + ".sgf", first);
  WriteFile(dir + "/deep" + std::to_string(levels) + "-last.sgf", last);
  std::cout << "deep" << levels << ".sgf: " << first.size() << " bytes\n";
}


// ---------------------------------------------------------------------------
// A collection of game records as servers and programs write them, one game
// per file. Every game draws from its own generator (seeded from the seed and
// its number), so a file does not depend on the count of files.

// Points in SGF letters; x and y are 1-based board lines.
std::string Point(int x, int y) {
  std::string s;
  s += static_cast<char>('a' + x - 1);
  s += static_cast<char>('a' + y - 1);
  return s;
}

template <std::size_t N>
const char* Pick(Rng& r, const char* const (&list)[N]) {
  return list[r.Below(static_cast<unsigned>(N))];
}

// The writers of records: each has its own root properties, spellings,
// line breaks and per-move extras.
enum Style { kKgs, kOgs, kFox, kTygem, kIgs, kAi, kTournament, kStyles };

const char* const kWesternNames[] = {
    "alice", "bob", "kyu_crusher", "GoSeigen2", "O'Neil", "Jean-Luc",
    "dan-hunter", "Mc Gregor", "tesuji42", "Ninjago", "zz top", "Smith, J."};
const char* const kChineseNames[] = {"李昌镐", "古力", "柯洁", "常昊", "聂卫平",
                                     "陈耀烨", "芈昱廷", "星阵围棋"};
const char* const kKoreanNames[] = {"이세돌", "박정환", "신진서", "조훈현", "최정"};
const char* const kJapaneseNames[] = {"井山裕太", "張栩", "高尾紳路", "趙治勲",
                                      "Honinbo Shusaku", "Yasui Senchi"};
// The same kind of names in GB2312 and EUC-KR bytes, for records whose CA
// names those charsets.
const char* const kGbkNames[] = {"\xc0\xee\xb2\xfd\xb8\xe4", "\xb9\xc5\xc1\xa6",
                                 "\xbf\xc2\xbd\xe0"};
const char* const kEucKrNames[] = {"\xc0\xcc\xbc\xbc\xb5\xb9",
                                   "\xb9\xda\xc1\xa4\xc8\xaf",
                                   "\xbd\xc5\xc1\xf8\xbc\xad"};
const char* const kAiNames[] = {"KataGo b40c256", "Leela Zero 0.17", "ELF OpenGo v2",
                                "GNU Go 3.8", "Pachi 12.60", "LZ-ELFv2#1"};
const char* const kWords[] = {
    "tenuki", "atari", "ladder", "ko", "sente", "gote", "miai", "aji", "shape",
    "thickness", "corner", "cut", "big point", "overplay", "probe", "wall",
    "moyo", "invasion", "reduction", "endgame", "life", "seki"};

std::string Rank(Rng& r, Style style) {
  const int dan = 1 + static_cast<int>(r.Below(9));
  const int kyu = 1 + static_cast<int>(r.Below(25));
  const bool is_dan = r.Below(3) == 0;
  const std::string n = std::to_string(is_dan ? dan : kyu);
  switch (style) {
    case kKgs: return n + (is_dan ? "d" : "k") + (r.Below(8) == 0 ? "?" : "");
    case kOgs: return n + (is_dan ? "d" : "k");
    case kFox: return std::to_string(dan) + (r.Below(4) ? "段" : "级");
    case kTygem: return std::to_string(dan) + (r.Below(3) ? "단" : "D");
    case kIgs: return n + (is_dan ? "d" : "k") + (r.Below(2) ? "*" : "");
    case kTournament: return std::to_string(dan) + (r.Below(2) ? "p" : " dan");
    default: return "";
  }
}

std::string Name(Rng& r, Style style, int charset) {
  if (charset == 1) return Pick(r, kGbkNames);
  if (charset == 2) return Pick(r, kEucKrNames);
  switch (style) {
    case kFox: return Pick(r, kChineseNames);
    case kTygem: return Pick(r, kKoreanNames);
    case kAi: return Pick(r, kAiNames);
    case kTournament:
      return r.Below(2) ? Pick(r, kJapaneseNames)
                        : (r.Below(2) ? Pick(r, kChineseNames) : Pick(r, kKoreanNames));
    default: return Pick(r, kWesternNames);
  }
}

std::string Komi(Rng& r, Style style, int handicap) {
  if (handicap > 0) return r.Below(3) ? "0.5" : "0";
  switch (style) {
    case kKgs: return r.Below(4) ? "6.50" : "0.50";
    case kOgs: return r.Below(2) ? "6.5" : "7.5";
    case kFox: return r.Below(3) ? "375" : "6.5";
    case kTygem: return "6.5";
    case kIgs: return r.Below(2) ? "5.5" : "0.5";
    case kAi: return "7.5";
    default: return r.Below(2) ? "6.5" : "5.5";
  }
}

std::string Date(Rng& r, Style style) {
  auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  const std::string y = std::to_string(1990 + r.Below(35));
  const std::string m = two(1 + r.Below(12)), d = two(1 + r.Below(28));
  switch (style) {
    case kTygem: return y + "/" + m + "/" + d;
    case kIgs: return r.Below(2) ? y : y + "-" + m;
    case kTournament: return y + "-" + m + "-" + d + "," + two(1 + r.Below(28));
    case kAi: return y + "-" + m + "-" + d + " " + two(r.Below(24)) + ":" + two(r.Below(60));
    default: return y + "-" + m + "-" + d;
  }
}

// The result as the style writes it for a game that ended `how`: 0 counted
// (two passes), 1 resignation, 2 time, 3 no result.
std::string Result(Rng& r, Style style, int how) {
  const char winner = r.Below(2) ? 'B' : 'W';
  const std::string w(1, winner);
  switch (how) {
    case 0: {
      if (style == kFox && r.Below(3) == 0) {
        return winner == 'B' ? "黑胜3又1/4子" : "白胜2.75子";
      }
      return w + "+" + std::to_string(r.Below(40)) + (r.Below(2) ? ".5" : "");
    }
    case 1:
      if (style == kKgs || style == kOgs) return w + "+Resign";
      return w + "+R";
    case 2: return w + (r.Below(2) ? "+T" : "+Time");
    default: {
      const char* other[] = {"0", "Draw", "Void", "?"};
      return other[r.Below(4)];
    }
  }
}

std::string Sentence(Rng& r) {
  std::string s = "This ";
  s += Pick(r, kWords);
  s += r.Below(2) ? " is " : " was ";
  s += r.Below(2) ? "too slow" : "the key";
  s += r.Below(3) == 0 ? "; better is " : ", compare with ";
  s += Pick(r, kWords);
  s += ".";
  return s;
}

// A comment node property, with its escapes written out.
std::string CommentProp(Rng& r, Style style, int move) {
  std::string c = "C[";
  switch (style == kAi ? 4 : r.Below(6)) {
    case 0: {  // server chat: "name [rank]: text", the bracket escaped
      c += Pick(r, kWesternNames);
      c += " [" + std::to_string(1 + r.Below(9)) + "k\\]: ";
      c += r.Below(2) ? "nice " : "hm, ";
      c += Pick(r, kWords);
      break;
    }
    case 1: {  // a long review, several lines
      const int k = 4 + static_cast<int>(r.Below(14));
      for (int i = 0; i < k; ++i) {
        c += Sentence(r);
        c += r.Below(4) == 0 ? "\n\n" : (r.Below(2) ? "\n" : " ");
      }
      c += "Move " + std::to_string(move) + " decides the game.";
      break;
    }
    case 2:  // backslashes, escaped
      c += "saved as C:\\\\go\\\\games\\\\g" + std::to_string(move) + ".sgf (see [a\\] and [b\\])";
      break;
    case 3:  // a soft line break
      c += Sentence(r) + " \\\n" + Sentence(r);
      break;
    default: {  // an engine's evaluation
      c += std::to_string(30 + r.Below(40)) + "." + std::to_string(r.Below(10)) + "%, ";
      c += std::to_string(100 * (1 + r.Below(50))) + " visits; best ";
      c += Point(1 + static_cast<int>(r.Below(19)), 1 + static_cast<int>(r.Below(19)));
      break;
    }
  }
  c += "]";
  return c;
}

// One node text of a move; `pass` spelled "" or "tt".
std::string MoveNode(int color, int at, bool tt, Style style, Rng& r, double* clock) {
  std::string s = color == 1 ? ";B[" : ";W[";
  if (at != 0) s += Point(at % kW, at / kW);
  else if (tt) s += "tt";
  s += "]";
  if (style == kKgs) {
    *clock -= 1.0 + r.Below(30000) / 1000.0;
    if (*clock < 0) *clock = 30.0;
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", *clock);
    s += color == 1 ? "BL[" : "WL[";
    s += t;
    s += "]";
  }
  return s;
}

// Picks and plays a legal move for `color` (no stone on a stone, no suicide,
// no retaking a ko at once); answers its point, or 0 (a pass) when none was
// found. `recent` holds the last moves, near which most moves are played.
int PlayMove(Board& b, int color, int* ko, const std::vector<int>& recent, int number,
             Rng& r) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    int x, y;
    if (number < 4) {  // the opening: corners, third and fourth lines
      const int lines[] = {3, 4, 16, 17};
      x = lines[r.Below(4)];
      y = lines[r.Below(4)];
    } else if (!recent.empty() && r.Below(10) < 7) {
      const std::size_t back = std::min<std::size_t>(recent.size(), 4);
      const int base = recent[recent.size() - 1 - r.Below(static_cast<unsigned>(back))];
      x = base % kW + static_cast<int>(r.Below(5)) - 2;
      y = base / kW + static_cast<int>(r.Below(5)) - 2;
      if (x < 1 || x > kSize || y < 1 || y > kSize) continue;
    } else {  // elsewhere, not on the first line
      x = 2 + static_cast<int>(r.Below(kSize - 2));
      y = 2 + static_cast<int>(r.Below(kSize - 2));
    }
    const int at = y * kW + x;
    if (at == *ko || !b.Play(at, color)) continue;
    *ko = 0;
    if (b.taken == 1) {  // a single stone that took a single stone: a ko
      int own = 0, empty = 0;
      for (int d : {-1, 1, -kW, kW}) {
        if (b.p[at + d] == color) ++own;
        if (b.p[at + d] == 0) ++empty;
      }
      if (own == 0 && empty == 1) *ko = b.taken_at;
    }
    return at;
  }
  *ko = 0;
  return 0;
}

const int kStar[] = {4, 10, 16};

// Handicap stones on the star points, in the usual order.
std::vector<int> HandicapStones(int n) {
  auto at = [](int i, int j) { return kStar[j] * kW + kStar[i]; };
  std::vector<int> s = {at(2, 0), at(0, 2)};
  if (n >= 3) s.push_back(at(2, 2));
  if (n >= 4) s.push_back(at(0, 0));
  if (n == 5 || n == 7 || n == 9) s.push_back(at(1, 1));
  if (n >= 6) {
    s.push_back(at(0, 1));
    s.push_back(at(2, 1));
  }
  if (n >= 8) {
    s.push_back(at(1, 0));
    s.push_back(at(1, 2));
  }
  return s;
}

std::string Prop(const char* id, const std::string& value) {
  return std::string(id) + "[" + value + "]";
}

std::string GameText(std::uint64_t seed, int index) {
  Rng r{seed ^ (0xD1B54A32D192ED03ULL * static_cast<std::uint64_t>(index + 1))};
  const Style style = static_cast<Style>(r.Below(kStyles));
  // 0 UTF-8, 1 GB2312, 2 EUC-KR: a few records in a legacy charset.
  int charset = 0;
  if (r.Below(50) == 0) charset = (style == kTygem) ? 2 : 1;
  const int handicap = r.Below(100) < 4 ? 2 + static_cast<int>(r.Below(8)) : 0;
  const int length = 150 + static_cast<int>(r.Below(201));
  const int how = r.Below(100) < 60 ? 0 : (r.Below(100) < 80 ? 1 : (r.Below(2) ? 2 : 3));
  const bool tt = style == kIgs || r.Below(8) == 0;

  // Root properties, in the order of the style, some left out.
  std::vector<std::string> root;
  const std::string ca = charset == 1 ? "GB2312" : charset == 2 ? "EUC-KR"
                         : (r.Below(5) == 0 ? "utf-8" : "UTF-8");
  const std::string pb = Name(r, style, charset), pw = Name(r, style, charset);
  const std::string br = Rank(r, style), wr = Rank(r, style);
  const std::string km = Komi(r, style, handicap), dt = Date(r, style);
  const std::string re = Result(r, style, how);
  const char* rules[] = {"Japanese", "Chinese", "AGA", "Korean", "NZ", "japanese", "cn"};
  const std::string ru = style == kFox ? "Chinese" : style == kTygem ? "Korean"
                         : rules[r.Below(7)];
  const std::string ha = std::to_string(handicap);
  switch (style) {
    case kKgs:
      root = {Prop("GM", "1"), Prop("FF", "4"), Prop("CA", ca), Prop("AP", "CGoban:3"),
              Prop("ST", "2"), Prop("RU", ru), Prop("SZ", "19"),
              handicap ? Prop("HA", ha) : "", Prop("KM", km), Prop("TM", "1800"),
              Prop("OT", "5x30 byo-yomi"), Prop("PW", pw), Prop("PB", pb),
              Prop("WR", wr), Prop("BR", br), Prop("DT", dt),
              Prop("PC", "The KGS Go Server at http://www.gokgs.com/"), Prop("RE", re)};
      break;
    case kOgs:
      root = {Prop("FF", "4"), Prop("CA", ca), Prop("GM", "1"), Prop("DT", dt),
              Prop("PC", "OGS: https://online-go.com/game/" + std::to_string(index + 1000000)),
              Prop("GN", r.Below(2) ? "Friendly Match" : "Ranked game"), Prop("PB", pb),
              Prop("PW", pw), Prop("BR", br), Prop("WR", wr), Prop("TM", "600"),
              Prop("OT", "5x30 byo-yomi"), Prop("RE", re), Prop("SZ", "19"),
              Prop("KM", km), Prop("RU", ru), Prop("HA", ha), Prop("AP", "OGS")};
      break;
    case kFox:
      root = {Prop("GM", "1"), Prop("FF", "4"), Prop("SZ", "19"), Prop("GN", ""),
              Prop("DT", dt), Prop("PB", pb), Prop("PW", pw), Prop("BR", br),
              Prop("WR", wr), Prop("KM", km), Prop("HA", ha), Prop("RU", ru),
              Prop("AP", "foxwq"), Prop("RE", re), Prop("TM", "1200"),
              charset ? Prop("CA", ca) : ""};
      break;
    case kTygem:
      root = {Prop("GM", "1"), Prop("FF", "4"), Prop("CA", ca), Prop("SZ", "19"),
              Prop("AP", "Tygem"), Prop("DT", dt), Prop("PB", pb), Prop("BR", br),
              Prop("PW", pw), Prop("WR", wr), Prop("KM", km), Prop("HA", ha),
              Prop("RE", re), Prop("RU", ru)};
      break;
    case kIgs:
      root = {Prop("GM", "1"), Prop("FF", "3"), Prop("SZ", "19"), Prop("HA", ha),
              Prop("KM", km), Prop("PW", pw), Prop("WR", wr), Prop("PB", pb),
              Prop("BR", br), Prop("DT", dt), Prop("PC", "IGS-PandaNet"),
              Prop("RE", re), Prop("US", "igs.joyjoy.net")};
      break;
    case kAi:
      root = {Prop("FF", "4"), Prop("GM", "1"), Prop("SZ", "19"), Prop("CA", ca),
              Prop("AP", r.Below(2) ? "KataGo:1.13.0" : "Sabaki:0.52.2"),
              Prop("PB", pb), Prop("PW", pw), Prop("KM", km), Prop("RU", "Chinese"),
              Prop("RE", re), Prop("DT", dt), Prop("EV", "engine match"),
              Prop("GN", "selfplay " + std::to_string(index))};
      break;
    default:
      root = {Prop("GM", "1"), Prop("FF", "4"), Prop("CA", ca),
              Prop("EV", std::to_string(1 + r.Below(70)) + "th Kisei"),
              Prop("RO", r.Below(2) ? "Final, game " + std::to_string(1 + r.Below(7))
                                    : std::to_string(1 + r.Below(9))),
              Prop("PB", pb), Prop("BR", br), Prop("PW", pw), Prop("WR", wr),
              Prop("KM", km), Prop("RE", re), Prop("DT", dt),
              Prop("PC", r.Below(2) ? "Tokyo, Japan" : "Seoul"), Prop("SZ", "19"),
              Prop("RU", ru), Prop("HA", ha),
              Prop("GC", "commentary by " + pw + " \\[" + wr + "\\]")};
      break;
  }
  std::string head = "(;";
  const int breaks = style == kKgs ? 1 : style == kIgs ? 3 : 0;  // root: one per line
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (root[i].empty() || (i > 2 && r.Below(25) == 0)) continue;  // a few left out
    head += root[i];
    if (breaks == 1 || (breaks == 3 && i % 3 == 2)) head += "\n";
  }
  Board b;
  std::vector<int> stones;
  if (handicap) {
    stones = HandicapStones(handicap);
    head += "AB";
    for (int at : stones) {
      b.p[at] = 1;
      head += "[" + Point(at % kW, at / kW) + "]";
    }
  }
  if (r.Below(6) == 0) head += "C[" + Sentence(r) + "]";

  // Variations: 0 to 4 short branches off the main line, at forks chosen
  // beforehand (the number of main-line moves before them).
  std::vector<int> forks;
  if (r.Below(5) < 2) {
    const int k = 1 + static_cast<int>(r.Below(4));
    for (int i = 0; i < k; ++i) forks.push_back(1 + static_cast<int>(r.Below(length - 10)));
    std::sort(forks.begin(), forks.end());
    forks.erase(std::unique(forks.begin(), forks.end()), forks.end());
  }
  // Passes: the last two moves of a counted game, and now and then one a
  // few moves before the end.
  const int early_pass = r.Below(8) == 0 ? length - 3 - static_cast<int>(r.Below(6)) : -1;
  const int comment_odds = style == kAi ? 3 : style == kTournament ? 8 : 30;
  const int wrap = style == kKgs ? 1 : style == kOgs ? 0 : style == kIgs ? 10 : 20;

  std::vector<std::string> main_nodes;
  std::vector<std::string> branch_text(forks.size());
  std::vector<int> recent;
  double clocks[3] = {0, 1800.0, 1800.0};
  int color = handicap ? 2 : 1;
  int ko = 0;
  std::size_t next_fork = 0;
  for (int k = 0; k < length; ++k) {
    while (next_fork < forks.size() && forks[next_fork] == k) {
      Board copy = b;
      int branch_ko = ko, c = color;
      std::vector<int> branch_recent = recent;
      std::string& text = branch_text[next_fork];
      const int n = 1 + static_cast<int>(r.Below(6));
      for (int i = 0; i < n; ++i) {
        const int at = PlayMove(copy, c, &branch_ko, branch_recent, k + i, r);
        if (at == 0) break;
        branch_recent.push_back(at);
        text += MoveNode(c, at, tt, style, r, &clocks[c]);
        if (i == 0 && r.Below(2)) text += "C[variation: " + Sentence(r) + "]";
        c = 3 - c;
      }
      if (text.empty()) text = ";C[no move here]";
      ++next_fork;
    }
    const bool pass = (how == 0 && k >= length - 2) || k == early_pass;
    int at = 0;
    if (pass) {
      ko = 0;
    } else {
      at = PlayMove(b, color, &ko, recent, k, r);
      if (at != 0) recent.push_back(at);
    }
    std::string node = MoveNode(color, at, tt, style, r, &clocks[color]);
    if (r.Below(comment_odds) == 0) node += CommentProp(r, style, k + 1);
    if (wrap && k % wrap == wrap - 1) node += "\n";
    main_nodes.push_back(node);
    color = 3 - color;
  }

  // The text: the main line, each fork opening the rest of the main line as
  // its first variation and the branch as the second.
  auto join = [&](int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) s += main_nodes[i];
    return s;
  };
  std::string tail = join(forks.empty() ? 0 : forks.back(), length);
  for (std::size_t j = forks.size(); j-- > 0;) {
    const int from = j == 0 ? 0 : forks[j - 1];
    tail = join(from, forks[j]) + "(" + tail + ")(" + branch_text[j] + ")";
  }
  return head + "\n" + tail + ")\n";
}

void Collection(const std::string& dir, std::uint64_t seed, int count) {
  const std::string folder = dir + "/collection";
  std::filesystem::create_directories(folder);
  std::string list;
  std::size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05d.sgf", i + 1);
    const std::string text = GameText(seed, i);
    WriteFile(folder + name, text);
    list += folder + name + "\n";
    bytes += text.size();
  }
  WriteFile(dir + "/list-collection", list);
  std::cout << "collection: " << count << " records, " << bytes << " bytes\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: gen OUTDIR [SEED]\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261222ULL;
  const int count = argc > 3 ? std::atoi(argv[3]) : 20000;
  Rng rng{seed};
  Big(dir, rng);
  Deep(dir, 2000, rng);
  Deep(dir, 20000, rng);
  Collection(dir, seed, count);
  return 0;
}
