// The packed form in which the tables of a parallel run travel from the
// workers to the session, and the binding of the packed parts into the
// columns of the whole table in one pass.
//
// An integer (or logical, or factor-code) column is packed as a raw vector
// of records over the differences between successive values (the first
// from 0), taken in 32-bit arithmetic so that NA and every other value come
// back exactly:
//   a varint h with its low bit 0: one value, the difference zigzag(h >> 1);
//   a varint h with its low bits 01: h >> 2 values (at least 3), each the
//     one before plus the difference given by the varint that follows
//     (zigzag);
//   a varint h with its low bits 11: h >> 2 values (at least 3) whose
//     differences swing: the varint that follows (zigzag), its negation,
//     the difference again, and so on (colours that alternate).
// Varints are little-endian groups of 7 bits, the high bit set on all but
// the last byte. The columns of the moves table mostly change by one (move,
// node), not at all (file, game, captured), by a little (x, y, point) or
// swing (color), so they take one byte a value or less instead of four.
#include <sys/mman.h>
#if defined(__unix__) || defined(__APPLE__)
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#define ISHIKOR_SOCKETS 1
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "entry/frame.h"
#include "core/parallel.h"
#include "ishikor.h"

namespace {

std::uint32_t Zigzag(std::uint32_t difference) {
  const std::int32_t d = static_cast<std::int32_t>(difference);
  return (difference << 1) ^ static_cast<std::uint32_t>(d >> 31);
}

std::uint32_t Unzigzag(std::uint64_t z) {
  const std::uint32_t v = static_cast<std::uint32_t>(z);
  return (v >> 1) ^ (0u - (v & 1u));
}

// The varint at `p`, or false when the bytes end before it does (or it is
// longer than any this file writes).
bool GetVarint(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (p == end) return false;
    const std::uint8_t b = *p++;
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (b < 0x80) return true;
  }
  return false;
}

// The varint of `v` written at `p`: the byte after it.
std::uint8_t* PutVarint(std::uint8_t* p, std::uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<std::uint8_t>(v) | 0x80;
    v >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(v);
  return p;
}

// The `n` values at `v` packed (see above) into `out`, which holds at
// least PackRoom(n) bytes: the bytes written. A run is taken where three
// values or more begin one, the longer kind where both could (a run of
// one difference where they are as long: a difference that is its own
// negation).
std::size_t PackRoom(R_xlen_t n) { return static_cast<std::size_t>(n) * 5 + 32; }

std::size_t Pack(const int* v, R_xlen_t n, std::uint8_t* out) {
  auto at = [v](R_xlen_t i) { return static_cast<std::uint32_t>(v[i]); };
  std::uint8_t* p = out;
  std::uint32_t prev = 0;
  R_xlen_t i = 0;
  while (i < n) {
    const std::uint32_t d = at(i) - prev;
    if (i + 2 < n) {
      const std::uint32_t d1 = at(i + 1) - at(i);
      const std::uint32_t d2 = at(i + 2) - at(i + 1);
      if (d2 == d && (d1 == d || d1 == 0u - d)) {
        // A run of the same difference (the first two after `d` equal
        // it), else one that swings; neither kind can begin a longer run
        // of the other here.
        const bool same = d1 == d;
        R_xlen_t run = 3;
        if (same) {
          while (i + run < n && at(i + run) - at(i + run - 1) == d) ++run;
        } else {
          while (i + run < n && at(i + run) - at(i + run - 1) == (run % 2 ? 0u - d : d)) ++run;
        }
        p = PutVarint(p, (static_cast<std::uint64_t>(run) << 2) | (same ? 1u : 3u));
        p = PutVarint(p, Zigzag(d));
        i += run;
        prev = at(i - 1);
        continue;
      }
    }
    p = PutVarint(p, static_cast<std::uint64_t>(Zigzag(d)) << 1);
    prev = at(i);
    ++i;
  }
  return static_cast<std::size_t>(p - out);
}

// Bytes that do not unpack into the rows they stand for.
struct Damaged : std::runtime_error {
  Damaged() : std::runtime_error("a packed part of the table is damaged") {}
};

// Unpacks `n` values from the `size` bytes at `p` into `out` (in any
// thread: it throws no R error).
void Unpack(const std::uint8_t* p, R_xlen_t size, int* out, R_xlen_t n) {
  const std::uint8_t* end = p + size;
  std::uint32_t prev = 0;
  R_xlen_t i = 0;
  while (i < n) {
    if (p == end) throw Damaged();
    std::uint64_t h = *p;
    if (h < 0x80) {
      ++p;
    } else if (!GetVarint(p, end, h)) {
      throw Damaged();
    }
    if ((h & 1u) == 0) {
      prev += Unzigzag(h >> 1);
      out[i++] = static_cast<int>(prev);
      continue;
    }
    const std::uint64_t run = h >> 2;
    std::uint64_t z;
    if (run > static_cast<std::uint64_t>(n - i) || !GetVarint(p, end, z)) throw Damaged();
    std::uint32_t d = Unzigzag(z);
    if ((h & 2u) == 0) {
      for (std::uint64_t k = 0; k < run; ++k) {
        prev += d;
        out[i++] = static_cast<int>(prev);
      }
    } else {
      for (std::uint64_t k = 0; k < run; ++k) {
        prev += d;
        out[i++] = static_cast<int>(prev);
        d = 0u - d;
      }
    }
  }
  if (p != end) throw Damaged();
}

// Factor codes through `m`, the codes of the part's `levels` levels among
// the bound levels: NA, and codes outside the part's levels, give NA.
void Recode(int* v, R_xlen_t n, const int* m, std::uint32_t levels) {
  if (m == nullptr) return;
  for (R_xlen_t i = 0; i < n; ++i) {
    const std::uint32_t code = static_cast<std::uint32_t>(v[i]) - 1u;
    v[i] = code < levels ? m[code] : NA_INTEGER;
  }
}

// Maps the pages of a range about to be written in one call, not one page
// fault each (where the system can: else the writes fault them in).
void Prefault(void* start, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const std::uintptr_t page = 4096;
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(page - 1);
  if (to > from + 16 * page) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
  (void)start;
  (void)bytes;
#endif
}

}  // namespace

// `columns`, a list of columns (a data frame): for each, a raw vector of
// its values packed when it is an integer or logical vector whose only
// attributes are levels and class (a factor's codes), else NULL.
RcppExport SEXP ishikor_wire_pack(SEXP columns) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(columns) != VECSXP) throw Rcpp::not_compatible("expecting a list of columns");
    const R_xlen_t n = XLENGTH(columns);
    Rcpp::Shield<SEXP> out(Rf_allocVector(VECSXP, n));
    std::vector<std::uint8_t> room;  // the packed bytes of a column, before their copy
    for (R_xlen_t j = 0; j < n; ++j) {
      SEXP column = VECTOR_ELT(columns, j);
      if (TYPEOF(column) != INTSXP && TYPEOF(column) != LGLSXP) continue;
      bool plain = true;
      for (SEXP a = ATTRIB(column); a != R_NilValue; a = CDR(a)) {
        if (TAG(a) != R_LevelsSymbol && TAG(a) != R_ClassSymbol) plain = false;
      }
      if (!plain) continue;
      const int* v = TYPEOF(column) == INTSXP ? INTEGER(column) : LOGICAL(column);
      room.resize(std::max(room.size(), PackRoom(XLENGTH(column))));
      const std::size_t bytes = Pack(v, XLENGTH(column), room.data());
      SEXP raw = Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(bytes));
      SET_VECTOR_ELT(out, j, raw);
      if (bytes > 0) std::memcpy(RAW(raw), room.data(), bytes);
    }
    return out;
  });
}

// The columns of the table bound from its parts: `parts` a list, per
// column, of the parts' values (a raw vector packed by ishikor_wire_pack, or
// the column itself); `rows` the rows of each part; `types` the type of each
// column ("integer", "logical", "double" or "character"); `maps`, per
// column, NULL or a list of the parts' maps of factor codes (NULL where the
// part's levels are the bound ones). Each column is allocated once and
// filled part by part; a column of another type, or whose parts are not all
// of its type, comes back NULL (the caller binds it with c()). A part of
// another length than its rows, or packed bytes that do not give them, is
// an error.
RcppExport SEXP ishikor_wire_bind(SEXP parts, SEXP rows, SEXP types, SEXP maps) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(parts) != VECSXP || TYPEOF(rows) != INTSXP || TYPEOF(types) != STRSXP ||
        TYPEOF(maps) != VECSXP || XLENGTH(types) != XLENGTH(parts) ||
        XLENGTH(maps) != XLENGTH(parts)) {
      throw Rcpp::not_compatible("expecting the parts, rows, types and maps of a table");
    }
    const R_xlen_t columns = XLENGTH(parts);
    const R_xlen_t count = XLENGTH(rows);
    R_xlen_t total = 0;
    for (R_xlen_t k = 0; k < count; ++k) {
      if (INTEGER(rows)[k] == NA_INTEGER || INTEGER(rows)[k] < 0) throw Damaged();
      total += INTEGER(rows)[k];
    }
    // The columns are allocated here; their parts are filled by the tasks
    // below, a part of a column each, on a few threads (no R call in them).
    struct Fill {
      const std::uint8_t* packed;  // the packed bytes, or null
      R_xlen_t bytes;
      const void* values;  // else the values as they are
      const int* map;      // factor codes recoded through this, when not null
      std::uint32_t levels;
      int* to_int;
      double* to_real;
      R_xlen_t n;
    };
    std::vector<Fill> fills;
    std::vector<std::pair<SEXP, R_xlen_t>> strings;  // (column, j) filled here
    Rcpp::Shield<SEXP> out(Rf_allocVector(VECSXP, columns));
    for (R_xlen_t j = 0; j < columns; ++j) {
      const char* type = CHAR(STRING_ELT(types, j));
      SEXPTYPE kind;
      if (std::strcmp(type, "integer") == 0) kind = INTSXP;
      else if (std::strcmp(type, "logical") == 0) kind = LGLSXP;
      else if (std::strcmp(type, "double") == 0) kind = REALSXP;
      else if (std::strcmp(type, "character") == 0) kind = STRSXP;
      else continue;
      SEXP each = VECTOR_ELT(parts, j);
      SEXP map = VECTOR_ELT(maps, j);
      if (TYPEOF(each) != VECSXP || XLENGTH(each) != count ||
          (map != R_NilValue && (TYPEOF(map) != VECSXP || XLENGTH(map) != count))) {
        throw Damaged();
      }
      const bool ints = kind == INTSXP || kind == LGLSXP;
      bool fits = true;
      for (R_xlen_t k = 0; k < count && fits; ++k) {
        SEXP part = VECTOR_ELT(each, k);
        if (map != R_NilValue) {
          SEXP m = VECTOR_ELT(map, k);
          fits = ints && (m == R_NilValue || TYPEOF(m) == INTSXP);
        }
        if (ints && TYPEOF(part) == RAWSXP) continue;
        fits = fits && static_cast<SEXPTYPE>(TYPEOF(part)) == kind;
        if (fits && XLENGTH(part) != INTEGER(rows)[k]) throw Damaged();
      }
      if (!fits) continue;
      SEXP column = Rf_allocVector(kind, total);
      SET_VECTOR_ELT(out, j, column);
      if (kind == STRSXP) {
        strings.emplace_back(column, j);
        continue;
      }
      R_xlen_t at = 0;
      for (R_xlen_t k = 0; k < count; ++k) {
        const R_xlen_t n = INTEGER(rows)[k];
        SEXP part = VECTOR_ELT(each, k);
        SEXP m = map == R_NilValue ? R_NilValue : VECTOR_ELT(map, k);
        Fill f{nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, n};
        if (TYPEOF(part) == RAWSXP) {
          f.packed = RAW(part);
          f.bytes = XLENGTH(part);
        } else {
          f.values = DATAPTR_RO(part);
        }
        if (m != R_NilValue) {
          f.map = INTEGER(m);
          f.levels = static_cast<std::uint32_t>(XLENGTH(m));
        }
        if (kind == REALSXP) f.to_real = REAL(column) + at;
        else f.to_int = (kind == INTSXP ? INTEGER(column) : LOGICAL(column)) + at;
        fills.push_back(f);
        at += n;
      }
    }
    ishikor::ShareOut(fills.size(), 8, [&](std::size_t i) {
      const Fill& f = fills[i];
      Prefault(f.to_real != nullptr ? static_cast<void*>(f.to_real) : static_cast<void*>(f.to_int),
               static_cast<std::size_t>(f.n) * (f.to_real != nullptr ? sizeof(double) : sizeof(int)));
      if (f.to_real != nullptr) {
        if (f.n > 0) std::memcpy(f.to_real, f.values, static_cast<std::size_t>(f.n) * sizeof(double));
        return;
      }
      if (f.packed != nullptr) {
        Unpack(f.packed, f.bytes, f.to_int, f.n);
      } else if (f.n > 0) {
        std::memcpy(f.to_int, f.values, static_cast<std::size_t>(f.n) * sizeof(int));
      }
      Recode(f.to_int, f.n, f.map, f.levels);
    });
    for (const auto& [column, j] : strings) {
      SEXP each = VECTOR_ELT(parts, j);
      R_xlen_t at = 0;
      for (R_xlen_t k = 0; k < count; ++k) {
        SEXP part = VECTOR_ELT(each, k);
        const R_xlen_t n = INTEGER(rows)[k];
        for (R_xlen_t i = 0; i < n; ++i) SET_STRING_ELT(column, at + i, STRING_ELT(part, i));
        at += n;
      }
    }
    return out;
  });
}

// Makes the session's TCP sockets whose local port is one of `ports` (an
// integer vector: the ports on which the session accepted its workers'
// connections) send what they are given at once (TCP_NODELAY): a message
// written in several pieces, as R writes a call to a worker, then goes out
// whole, instead of its last pieces waiting for the worker to acknowledge
// the first (some 40 ms, the worker's delayed acknowledgement). The number
// of sockets set; 0 where the system has no such sockets.
RcppExport SEXP ishikor_socket_nodelay(SEXP ports) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(ports) != INTSXP) throw Rcpp::not_compatible("expecting integer ports");
    int set = 0;
#ifdef ISHIKOR_SOCKETS
    const int* want = INTEGER(ports);
    const R_xlen_t n = XLENGTH(ports);
    auto consider = [&](int fd) {
      struct stat st;
      if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
      int type = 0;
      socklen_t size = sizeof type;
      if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return;
      sockaddr_storage address;
      socklen_t length = sizeof address;
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
      int port;
      if (address.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
      } else if (address.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
      } else {
        return;
      }
      bool ours = false;
      for (R_xlen_t i = 0; i < n && !ours; ++i) ours = want[i] == port;
      const int on = 1;
      if (ours && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0) ++set;
    };
    if (n > 0) {
      // The open descriptors as the system lists them, else the first ones.
      if (DIR* dir = opendir("/proc/self/fd")) {
        std::vector<int> fds;
        while (const dirent* e = readdir(dir)) {
          char* end = nullptr;
          const long fd = std::strtol(e->d_name, &end, 10);
          if (end != e->d_name && *end == '\0') fds.push_back(static_cast<int>(fd));
        }
        closedir(dir);
        for (int fd : fds) consider(fd);
      } else {
        for (int fd = 0; fd < 1024; ++fd) consider(fd);
      }
    }
#endif
    return Rf_ScalarInteger(set);
  });
}
