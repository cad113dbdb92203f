// Pruning a record to one line of play.
//
// The line is defined by repeated passes: each pass finds the first complete
// branch of the text (value mode off at the start; a "[" after a backslash
// opens no value, a "]" after a backslash closes none), keeps the text before
// it, and replaces the rest by the inside of that branch (keep_first) or of
// the last complete branch of the same level (otherwise). Passes repeat until
// no complete branch is left.
//
// Repeating the passes literally costs the text length times the nesting
// depth. Here one scan records every branch with its first child and its kept
// child (the first child, or the last one), and the kept line is then
// followed from the outermost branch down, appending to the result what each
// pass would keep before the next "(".
//
// That reuse of one scan for every pass holds because a later pass sees the
// inside of the kept branch exactly as the scan saw it, with one exception:
// the byte just after a removed "(" now follows the last byte kept so far.
// When that byte is "[" and the result so far ends in a backslash, the "["
// opens no value in the later pass although it did in the scan. The later
// pass then differs from the scan only up to the "]" that closed that value:
// after it both are out of any value again, and the parentheses the later
// pass found in between are either all closed there (then the scan's
// children of the kept branch, all later, keep their meaning) or stay open
// to the end. That stretch is scanned once more as the later pass sees it.
// Inside such a stretch the exception cannot recur: a complete branch there
// cannot start with "[", since that value would only close at the stretch's
// end. Every byte is therefore scanned at most twice.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/support.h"
#include "sgf/scan.h"
#include "sgf/sgf.h"

namespace ishikor {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Bytes scanned between two polls for a user interrupt.
constexpr std::size_t kPollBytes = std::size_t{1} << 21;

const scan::Stops kPruneStops("[()");

struct Branch {
  std::uint32_t open;           // position of its "("
  std::uint32_t close = kNone;  // position of its ")", kNone when unclosed
  std::uint32_t first_child = kNone;
  std::uint32_t kept_child = kNone;  // the first or the last child
};

// The outermost level of a scanned stretch.
struct Level {
  std::uint32_t first = kNone;  // its first branch
  std::uint32_t kept = kNone;   // the kept complete branch
  std::size_t unclosed = 0;     // branches still open at the end
};

class BranchScanner {
 public:
  BranchScanner(const std::string& text, bool keep_first)
      : base_(text.data()), keep_first_(keep_first) {}

  const Branch& operator[](std::uint32_t index) const { return branches_[index]; }

  // Scans [begin, end) from outside any value and any branch, recording its
  // branches. With keep_first the scan stops once the first outermost branch
  // is complete: nothing after it can be kept.
  Level Scan(std::size_t begin, std::size_t end) {
    Level level;
    stack_.clear();
    std::size_t pos = begin;
    while (pos < end) {
      const std::size_t limit = std::min(end, pos + kPollBytes);
      while ((pos = scan::SkipToStop(base_, pos, limit, kPruneStops)) < limit) {
        const char byte = base_[pos];
        if (byte == '[') {
          if (pos == 0 || base_[pos - 1] != '\\') pos = scan::ValueEnd(base_, pos + 1, end);
        } else if (byte == '(') {
          Open(pos, level);
        } else if (!stack_.empty() && Close(pos, level)) {
          return level;
        }
        ++pos;
      }
      if (pos < end) CheckInterrupt();
    }
    level.unclosed = stack_.size();
    return level;
  }

 private:
  void Open(std::size_t pos, Level& level) {
    const auto index = static_cast<std::uint32_t>(branches_.size());
    branches_.push_back(Branch{static_cast<std::uint32_t>(pos)});
    if (stack_.empty()) {
      if (level.first == kNone) level.first = index;
    } else {
      Branch& parent = branches_[stack_.back()];
      if (parent.first_child == kNone) {
        parent.first_child = index;
        if (keep_first_) parent.kept_child = index;
      }
    }
    stack_.push_back(index);
  }

  // Closes the innermost open branch; true when the scan can stop.
  bool Close(std::size_t pos, Level& level) {
    const std::uint32_t index = stack_.back();
    stack_.pop_back();
    branches_[index].close = static_cast<std::uint32_t>(pos);
    if (!stack_.empty()) {
      if (!keep_first_) branches_[stack_.back()].kept_child = index;
      return false;
    }
    level.kept = index;
    return keep_first_;
  }

  const char* base_;
  bool keep_first_;
  std::vector<Branch> branches_;
  std::vector<std::uint32_t> stack_;
};

}  // namespace

void PruneRecursive(std::string& text, const bool& keep_first) {
  const char* const base = text.data();
  BranchScanner branches(text, keep_first);
  const Level top = branches.Scan(0, text.size());
  // The first pass finds nothing when the first branch is not closed.
  if (top.first == kNone || branches[top.first].close == kNone) return;

  std::string line;
  line.reserve(text.size());
  line.append(base, branches[top.first].open);
  std::uint32_t kept = top.kept;
  for (;;) {
    const Branch branch = branches[kept];
    const std::size_t inside = branch.open + std::size_t{1};
    const std::size_t end = branch.close;
    if (inside < end && base[inside] == '[' && !line.empty() && line.back() == '\\') {
      // This "[" opens no value in the next pass: scan again, as that pass
      // does, up to the "]" that closed the value in the scan.
      const std::size_t closing = scan::ValueEnd(base, inside + 1, end);
      const Level level = branches.Scan(inside + 1, std::min(closing + 1, end));
      if (level.first != kNone) {
        const Branch& first = branches[level.first];
        if (first.close == kNone) {  // never closed: the passes end here
          line.append(base + inside, end - inside);
          break;
        }
        line.append(base + inside, first.open - inside);
        if (keep_first) {
          kept = level.first;
        } else if (level.unclosed == 0 && branch.kept_child != kNone) {
          kept = branch.kept_child;  // the scan's children, all after the stretch
        } else {
          kept = level.kept;
        }
        continue;
      }
      // No "(" in the stretch: the next pass sees the scan's children.
    }
    if (branch.first_child == kNone) {
      line.append(base + inside, end - inside);
      break;
    }
    line.append(base + inside, branches[branch.first_child].open - inside);
    kept = branch.kept_child;
  }
  text.swap(line);
}

std::string prune_sgf(std::string sgf, bool keep_first) {
  PruneRecursive(sgf, keep_first);
  return sgf;
}

}  // namespace ishikor
