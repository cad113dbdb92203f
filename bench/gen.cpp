// Deterministic inputs for the benchmark.
//
//   gen OUTDIR [SEED]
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
//
// The moves are legal under the board engine's rules (captures, no suicide,
// no playing on a stone, no ko rule); bench.R replays them with the engine.
// Nothing here recurses: the tree is written with an explicit stack.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  void Remove(int at) {
    const int c = p[at];
    std::vector<int> stack{at};
    p[at] = 0;
    while (!stack.empty()) {
      const int q = stack.back();
      stack.pop_back();
      for (int d : {-1, 1, -kW, kW}) {
        if (p[q + d] == c) {
          p[q + d] = 0;
          stack.push_back(q + d);
        }
      }
    }
  }
  // Plays colour c at point `at` when that is legal; answers whether it was.
  bool Play(int at, int c) {
    if (p[at] != 0) return false;
    const int o = 3 - c;
    p[at] = c;
    bool captures = false;
    for (int d : {-1, 1, -kW, kW}) {
      if (p[at + d] == o && !HasLiberty(at + d)) {
        Remove(at + d);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: gen OUTDIR [SEED]\n";
    return 2;
  }
  const std::string dir = argv[1];
  Rng rng{argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261222ULL};
  Big(dir, rng);
  Deep(dir, 2000, rng);
  Deep(dir, 20000, rng);
  return 0;
}
