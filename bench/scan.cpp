// The ceiling: one pass over SGF text with the value-mode rules of the
// parsers, building nothing.
//
//   scan REPS LISTFILE
//
// LISTFILE names one text file per line; all are read into memory first. One
// run scans every text once; after one warm-up run, REPS runs are timed and
// the median is printed as "seconds bytes" on one line, followed by the
// counts found (so that the compiler keeps the work).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Counts {
  unsigned long long open = 0, close = 0, semicolon = 0, values = 0;
};

// Value mode: inside a value only "]" not preceded by a backslash matters;
// outside, "[" opens a value and "(", ")" and ";" are the delimiters.
void Scan(const std::string& text, Counts& c) {
  bool value = false;
  char previous = 0;
  for (const char ch : text) {
    if (value) {
      if (ch == ']' && previous != '\\') value = false;
    } else {
      switch (ch) {
        case '[': value = true; ++c.values; break;
        case '(': ++c.open; break;
        case ')': ++c.close; break;
        case ';': ++c.semicolon; break;
        default: break;
      }
    }
    previous = ch;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: scan REPS LISTFILE\n";
    return 2;
  }
  const int reps = std::atoi(argv[1]);
  std::ifstream list(argv[2]);
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) continue;
    std::ifstream in(path, std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
    bytes += texts.back().size();
  }
  std::vector<double> times;
  Counts c;
  for (int r = 0; r <= reps; ++r) {
    c = Counts();
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& t : texts) Scan(t, c);
    const auto t1 = std::chrono::steady_clock::now();
    if (r > 0) times.push_back(std::chrono::duration<double>(t1 - t0).count());
  }
  std::sort(times.begin(), times.end());
  std::printf("%.9f %zu\n", times[times.size() / 2], bytes);
  std::printf("counts %llu %llu %llu %llu\n", c.open, c.close, c.semicolon,
              c.values);
  return 0;
}
