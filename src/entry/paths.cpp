// The entry points that look at the paths given to the table-making
// functions before any record is read: what each path is (a file, a folder
// to list, or neither), how large, and the absolute path the workers read,
// with one stat() each; and the SGF records below a folder, walked without
// recursion, their sizes taken on a few threads while the walk goes on. They stand in for dir.exists(), list.files(), normalizePath()
// and file.size() over every path, each of which costs a stat of its own.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "entry/frame.h"
#include "core/parallel.h"
#include "ishikor.h"

namespace {

// The current folder, for paths given relative to it.
std::string WorkingFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

bool Readable(const char* folder) {
  DIR* d = opendir(folder);
  if (d == nullptr) return false;
  closedir(d);
  return true;
}

// A name that list.files() keeps with pattern "\\.[sS][gG][fF]$" and
// all.files = FALSE: not hidden, ending in ".sgf" in any case.
bool RecordName(const char* name) {
  if (name[0] == '.') return false;
  const std::size_t n = std::strlen(name);
  if (n < 4 || name[n - 4] != '.') return false;
  auto is = [](char c, char lower) { return c == lower || c == lower - 'a' + 'A'; };
  return is(name[n - 3], 's') && is(name[n - 2], 'g') && is(name[n - 1], 'f');
}

SEXP NativeString(const std::string& s) { return Rf_mkCharLen(s.data(), static_cast<int>(s.size())); }

}  // namespace

// For each of `paths` (a character vector without NA): list(kind = integer
// (2 a folder that can be listed, 1 anything else that stat() sees, 0 what
// it does not see), size = double (the bytes stat() gives, NA where it
// fails), x = the path with "~" expanded, made absolute against the current
// folder when it is relative).
RcppExport SEXP ishikor_path_kinds(SEXP paths) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(paths) != STRSXP) throw Rcpp::not_compatible("expecting paths");
    const R_xlen_t n = XLENGTH(paths);
    std::vector<std::string> expanded(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      SEXP s = STRING_ELT(paths, i);
      if (s == NA_STRING) throw Rcpp::not_compatible("expecting paths, not NA");
      // Only a leading "~" is expanded: other paths are taken as they are,
      // without the call's cost (a tenth of a second over a million paths).
      const char* c = Rf_translateChar(s);
      expanded[static_cast<std::size_t>(i)] = c[0] == '~' ? R_ExpandFileName(c) : c;
    }
    // The stat() calls, which take the time, on a few threads.
    std::vector<int> kinds(static_cast<std::size_t>(n));
    std::vector<double> sizes(static_cast<std::size_t>(n));
    const std::size_t per_task = 256;
    ishikor::ShareOut((static_cast<std::size_t>(n) + per_task - 1) / per_task, 8,
                             [&](std::size_t t) {
      const std::size_t to = std::min(static_cast<std::size_t>(n), (t + 1) * per_task);
      for (std::size_t i = t * per_task; i < to; ++i) {
        struct stat st;
        if (stat(expanded[i].c_str(), &st) != 0) {
          kinds[i] = 0;
          sizes[i] = NA_REAL;
        } else {
          kinds[i] = S_ISDIR(st.st_mode) && Readable(expanded[i].c_str()) ? 2 : 1;
          sizes[i] = static_cast<double>(st.st_size);
        }
      }
    });
    Rcpp::Shield<SEXP> kind(Rf_allocVector(INTSXP, n));
    Rcpp::Shield<SEXP> size(Rf_allocVector(REALSXP, n));
    Rcpp::Shield<SEXP> x(Rf_allocVector(STRSXP, n));
    std::string here;
    bool have_here = false;
    for (R_xlen_t i = 0; i < n; ++i) {
      const std::string& path = expanded[static_cast<std::size_t>(i)];
      INTEGER(kind)[i] = kinds[static_cast<std::size_t>(i)];
      REAL(size)[i] = sizes[static_cast<std::size_t>(i)];
      if (!path.empty() && path[0] == '/') {
        SET_STRING_ELT(x, i, NativeString(path));
      } else {
        if (!have_here) {
          here = WorkingFolder();
          have_here = true;
        }
        SET_STRING_ELT(x, i, NativeString(here.empty() ? path : here + "/" + path));
      }
    }
    Rcpp::List out = Rcpp::List::create(Rcpp::Named("kind") = kind, Rcpp::Named("size") = size,
                                        Rcpp::Named("x") = x);
    return out;
  });
}

namespace {

// The sizes of the records found while the folders are still being read:
// the walk hands out the paths whose size it does not know in batches, and
// a few threads stat() them meanwhile, so that the listing costs about the
// reading of the folders and not that plus a stat of every file after it.
// The threads touch only the batches (their paths and sizes), never R.
class SizeTaker {
 public:
  explicit SizeTaker(std::size_t threads) : threads_(threads) {}
  ~SizeTaker() { Finish(); }

  // Hands out a batch: `paths` each ended by a 0, relative to the open
  // folder `dir` or, with `dir` -1, full; `at` the index of each among the
  // files found.
  void Add(int dir, std::string paths, std::vector<std::size_t> at) {
    auto batch = std::make_unique<Batch>();
    batch->dir = dir;
    batch->paths = std::move(paths);
    batch->at = std::move(at);
    batch->sizes.assign(batch->at.size(), NA_REAL);
    {
      std::lock_guard<std::mutex> hold(lock_);
      batches_.push_back(std::move(batch));
    }
    if (pool_.size() < threads_) {
      try {
        pool_.emplace_back([this]() { Work(); });
      } catch (...) {
        // No thread to be had: Finish() does what is left.
      }
    }
    ready_.notify_one();
  }

  // Waits for every batch (doing those no thread took) and gives each size
  // found to `put(index, size)`.
  template <typename Put>
  void Collect(Put&& put) {
    Finish();
    Work();
    for (const auto& batch : batches_) {
      for (std::size_t j = 0; j < batch->at.size(); ++j) put(batch->at[j], batch->sizes[j]);
    }
  }

 private:
  struct Batch {
    int dir;
    std::string paths;
    std::vector<std::size_t> at;
    std::vector<double> sizes;
  };

  void Work() {
    for (;;) {
      Batch* batch = nullptr;
      {
        std::unique_lock<std::mutex> hold(lock_);
        ready_.wait(hold, [this]() { return next_ < batches_.size() || closed_; });
        if (next_ == batches_.size()) return;
        batch = batches_[next_++].get();
      }
      const char* path = batch->paths.c_str();
      for (std::size_t j = 0; j < batch->at.size(); ++j) {
        struct stat st;
        const int got = batch->dir >= 0 ? fstatat(batch->dir, path, &st, 0) : stat(path, &st);
        if (got == 0) batch->sizes[j] = static_cast<double>(st.st_size);
        path += std::strlen(path) + 1;
      }
    }
  }

  // Lets the threads end once the batches are done, and waits for them.
  void Finish() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      closed_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : pool_) t.join();
    pool_.clear();
  }

  const std::size_t threads_;
  std::vector<std::thread> pool_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::vector<std::unique_ptr<Batch>> batches_;
  std::size_t next_ = 0;
  bool closed_ = false;
};

}  // namespace

// The SGF records below `folder` (a single path, "~" expanded), as
// list.files(folder, pattern = "\\.[sS][gG][fF]$", recursive = TRUE,
// full.names = TRUE) names them (the folder, "/", the path below it; hidden
// files and folders left out; links followed), sorted by their bytes:
// list(files, x (the
// same paths below `absolute`, the folder's absolute path), size (double, NA
// where stat() fails, as for a broken link)). A folder that holds itself
// through a link is listed once.
RcppExport SEXP ishikor_folder_records(SEXP folder, SEXP absolute) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    auto single = [](SEXP p) {
      return TYPEOF(p) == STRSXP && XLENGTH(p) == 1 && STRING_ELT(p, 0) != NA_STRING;
    };
    if (!single(folder) || !single(absolute)) throw Rcpp::not_compatible("expecting a single path");
    struct Folder {
      std::string below;  // the path below the top folder: "" or "/a/b"
      dev_t dev;
      ino_t ino;
      long parent;  // index in `seen` of the folder holding it, -1 for the top
    };
    std::vector<Folder> seen;
    struct Found {
      std::string file;  // below the top folder, "/a/b.sgf"
      double size;       // NA where stat() fails
    };
    std::vector<Found> files;
    const std::string top = R_ExpandFileName(Rf_translateChar(STRING_ELT(folder, 0)));
    const std::string top_x = Rf_translateChar(STRING_ELT(absolute, 0));
    // The sizes not known from the walk (those of plain files, which the
    // folder's entries do not give) are taken meanwhile, a batch of names
    // of one folder at a time; a batch not yet handed out waits in `batch`.
    // The names are looked up in their folder, kept open for it (a path
    // walked from the root costs a lookup a folder on the way), for the
    // first few hundred folders; past them, by their full paths.
    struct Opened {
      std::vector<int> fds;
      ~Opened() {
        for (int fd : fds) close(fd);
      }
    } opened;
    const std::size_t cores = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    SizeTaker sizes(std::min<std::size_t>(8, cores));
    std::string batch;
    std::vector<std::size_t> batch_at;
    int batch_dir = -1;
    const std::size_t per_batch = 2048;
    auto hand_out = [&]() {
      if (batch_at.empty()) return;
      sizes.Add(batch_dir, std::move(batch), std::move(batch_at));
      batch.clear();
      batch_at.clear();
    };
    struct stat st;
    if (stat(top.c_str(), &st) == 0) seen.push_back({std::string(), st.st_dev, st.st_ino, -1});
    // The folders are taken in turn, without recursion: the order of the
    // names does not matter, they are sorted afterwards.
    for (std::size_t next = 0; next < seen.size(); ++next) {
      const std::string below = seen[next].below;
      const int fd = open((top + below).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      DIR* d = fdopendir(fd);
      if (d == nullptr) {
        close(fd);
        continue;
      }
      batch_dir = -1;
      if (opened.fds.size() < 256) {
        opened.fds.reserve(256);
        batch_dir = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (batch_dir >= 0) opened.fds.push_back(batch_dir);
      }
      while (dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (name[0] == '.') continue;
        const unsigned char type = e->d_type;
        bool is_folder = type == DT_DIR;
        bool known = false;
        struct stat es;
        if (type == DT_LNK || type == DT_UNKNOWN) {
          known = fstatat(fd, name, &es, 0) == 0;
          is_folder = known && S_ISDIR(es.st_mode);
        }
        if (is_folder) {
          if (!known && fstatat(fd, name, &es, 0) != 0) continue;
          bool loop = false;
          for (long up = static_cast<long>(next); up >= 0;
               up = seen[static_cast<std::size_t>(up)].parent) {
            const Folder& f = seen[static_cast<std::size_t>(up)];
            if (f.dev == es.st_dev && f.ino == es.st_ino) {
              loop = true;
              break;
            }
          }
          if (!loop) seen.push_back({below + "/" + name, es.st_dev, es.st_ino, static_cast<long>(next)});
          continue;
        }
        if (!RecordName(name)) continue;
        if (!known) {
          batch_at.push_back(files.size());
          if (batch_dir < 0) batch.append(top).append(below).append(1, '/');
          batch.append(name).append(1, '\0');
          if (batch_at.size() == per_batch) hand_out();
        }
        files.push_back({below + "/" + name, known ? static_cast<double>(es.st_size) : NA_REAL});
      }
      closedir(d);
      hand_out();
      if ((next & 255) == 255) Rcpp::checkUserInterrupt();
    }
    // Sorted by their bytes, as order(method = "radix") sorts them in the C
    // locale (they all begin with the folder), while the last sizes come:
    // an order through the entries, which the threads do not touch.
    // Each is keyed by its eight bytes after those all the names share
    // ("/game-2021-" of "/game-2021-0001.sgf") as a number (zeros past its
    // end: no name holds a 0 byte), which orders nearly all of them without
    // a look at the names themselves; names of the same key are compared
    // past the shared bytes.
    std::size_t shared = files.empty() ? 0 : files[0].file.size();
    for (std::size_t i = 1; i < files.size() && shared > 0; ++i) {
      const std::string& f = files[i].file;
      std::size_t k = 0;
      while (k < shared && k < f.size() && f[k] == files[0].file[k]) ++k;
      shared = k;
    }
    struct Key {
      std::uint64_t head;
      std::size_t at;
    };
    std::vector<Key> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::string& f = files[i].file;
      std::uint64_t head = 0;
      for (std::size_t b = shared; b < shared + 8; ++b) {
        head = (head << 8) | (b < f.size() ? static_cast<unsigned char>(f[b]) : 0u);
      }
      order[i] = {head, i};
    }
    std::sort(order.begin(), order.end(), [&](const Key& a, const Key& b) {
      if (a.head != b.head) return a.head < b.head;
      const std::string& x = files[a.at].file;
      const std::string& y = files[b.at].file;
      return x.compare(shared, std::string::npos, y, shared, std::string::npos) < 0;
    });
    sizes.Collect([&](std::size_t i, double size) { files[i].size = size; });
    const R_xlen_t n = static_cast<R_xlen_t>(files.size());
    Rcpp::Shield<SEXP> names(Rf_allocVector(STRSXP, n));
    Rcpp::Shield<SEXP> x(Rf_allocVector(STRSXP, n));
    Rcpp::Shield<SEXP> size(Rf_allocVector(REALSXP, n));
    std::string path = top;
    std::string path_x = top_x;
    for (R_xlen_t i = 0; i < n; ++i) {
      const Found& f = files[order[static_cast<std::size_t>(i)].at];
      path.resize(top.size());
      path += f.file;
      SEXP name = NativeString(path);
      SET_STRING_ELT(names, i, name);
      // A folder given by its absolute path: the paths are their names.
      if (top == top_x) {
        SET_STRING_ELT(x, i, name);
      } else {
        path_x.resize(top_x.size());
        path_x += f.file;
        SET_STRING_ELT(x, i, NativeString(path_x));
      }
      REAL(size)[i] = f.size;
    }
    Rcpp::List out = Rcpp::List::create(Rcpp::Named("files") = names, Rcpp::Named("x") = x,
                                        Rcpp::Named("size") = size);
    return out;
  });
}

namespace {

// The paths `from` to `to` (excluded) of `paths` packed as
// ishikor_paths_pack() gives them.
SEXP PackPaths(SEXP paths, R_xlen_t from, R_xlen_t to) {
  std::size_t prefix = std::string::npos;
  const char* first = nullptr;
  std::size_t total = 1;
  for (R_xlen_t i = from; i < to; ++i) {
    SEXP s = STRING_ELT(paths, i);
    if (s == NA_STRING) continue;
    const char* c = CHAR(s);
    const std::size_t len = static_cast<std::size_t>(LENGTH(s));
    total += len + 2;
    if (first == nullptr) {
      first = c;
      prefix = len;
    } else {
      std::size_t k = 0;
      while (k < prefix && k < len && c[k] == first[k]) ++k;
      prefix = k;
    }
  }
  if (first == nullptr) prefix = 0;
  total += prefix + 2 * static_cast<std::size_t>(to - from);
  std::vector<std::uint8_t> out;
  out.reserve(total);
  out.insert(out.end(), first, first + prefix);
  out.push_back(0);
  for (R_xlen_t i = from; i < to; ++i) {
    SEXP s = STRING_ELT(paths, i);
    if (s == NA_STRING) {
      out.push_back(5);
      out.push_back(0);
      continue;
    }
    const cetype_t ce = Rf_getCharCE(s);
    out.push_back(ce == CE_UTF8 ? 2 : ce == CE_LATIN1 ? 3 : ce == CE_BYTES ? 4 : 1);
    const char* c = CHAR(s);
    out.insert(out.end(), c + prefix, c + LENGTH(s));
    out.push_back(0);
  }
  SEXP raw = Rf_allocVector(RAWSXP, static_cast<R_xlen_t>(out.size()));
  if (!out.empty()) std::memcpy(RAW(raw), out.data(), out.size());
  return raw;
}

}  // namespace

// The paths of a chunk as they travel to a worker: one raw vector, so that
// the call carries a few bytes a path in one piece, not a string object
// each. The bytes: the prefix all the paths share, a 0; then, for each
// path, its encoding (1 native, 2 UTF-8, 3 latin1, 4 bytes, 5 NA), the
// bytes after the prefix and a 0 (no path holds a 0 byte).
RcppExport SEXP ishikor_paths_pack(SEXP paths) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(paths) != STRSXP) throw Rcpp::not_compatible("expecting paths");
    return PackPaths(paths, 0, XLENGTH(paths));
  });
}

// Many chunks of `paths` and their `labels` (a character vector as long)
// packed at once, chunk k the sources `first[k]` to `last[k]` (from 1):
// list(xs, labels), a raw vector each as ishikor_paths_pack() makes it,
// the labels NULL for a chunk whose labels are its paths themselves (the
// same strings).
RcppExport SEXP ishikor_paths_pack_chunks(SEXP paths, SEXP labels, SEXP first, SEXP last) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(paths) != STRSXP || TYPEOF(labels) != STRSXP ||
        XLENGTH(labels) != XLENGTH(paths)) {
      throw Rcpp::not_compatible("expecting paths and as many labels");
    }
    if (TYPEOF(first) != INTSXP || TYPEOF(last) != INTSXP || XLENGTH(first) != XLENGTH(last)) {
      throw Rcpp::not_compatible("expecting the first and last source of each chunk");
    }
    const R_xlen_t n = XLENGTH(paths);
    const R_xlen_t chunks = XLENGTH(first);
    for (R_xlen_t k = 0; k < chunks; ++k) {
      const int a = INTEGER(first)[k];
      const int b = INTEGER(last)[k];
      if (a == NA_INTEGER || b == NA_INTEGER || a < 1 || b < a - 1 || b > n) {
        throw Rcpp::not_compatible("chunk bounds out of range");
      }
    }
    Rcpp::Shield<SEXP> xs(Rf_allocVector(VECSXP, chunks));
    Rcpp::Shield<SEXP> ls(Rf_allocVector(VECSXP, chunks));
    for (R_xlen_t k = 0; k < chunks; ++k) {
      const R_xlen_t from = INTEGER(first)[k] - 1;
      const R_xlen_t to = INTEGER(last)[k];
      SET_VECTOR_ELT(xs, k, PackPaths(paths, from, to));
      bool same = true;
      for (R_xlen_t i = from; i < to && same; ++i) same = STRING_ELT(labels, i) == STRING_ELT(paths, i);
      if (!same) SET_VECTOR_ELT(ls, k, PackPaths(labels, from, to));
    }
    Rcpp::List out = Rcpp::List::create(Rcpp::Named("xs") = xs, Rcpp::Named("labels") = ls);
    return out;
  });
}

// The paths packed by ishikor_paths_pack(), each string as it was (its
// bytes and its encoding); an error for bytes it did not write.
RcppExport SEXP ishikor_paths_unpack(SEXP packed) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(packed) != RAWSXP) throw Rcpp::not_compatible("expecting packed paths");
    const char* p = reinterpret_cast<const char*>(RAW(packed));
    const char* end = p + XLENGTH(packed);
    const char* zero = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
    if (zero == nullptr) throw Rcpp::not_compatible("packed paths are damaged");
    const std::string prefix(p, zero);
    // The paths are counted first, then made.
    R_xlen_t n = 0;
    for (const char* q = zero + 1; q < end; ++n) {
      const char* z = static_cast<const char*>(std::memchr(q, 0, static_cast<std::size_t>(end - q)));
      const unsigned char code = static_cast<unsigned char>(*q);
      if (z == nullptr || code < 1 || code > 5 || (code == 5 && z != q + 1)) {
        throw Rcpp::not_compatible("packed paths are damaged");
      }
      q = z + 1;
    }
    Rcpp::Shield<SEXP> out(Rf_allocVector(STRSXP, n));
    std::string path = prefix;
    const char* q = zero + 1;
    for (R_xlen_t i = 0; i < n; ++i) {
      const char* z = static_cast<const char*>(std::memchr(q, 0, static_cast<std::size_t>(end - q)));
      const int code = *q;
      if (code == 5) {
        SET_STRING_ELT(out, i, NA_STRING);
      } else {
        path.resize(prefix.size());
        path.append(q + 1, z);
        const cetype_t ce = code == 2 ? CE_UTF8 : code == 3 ? CE_LATIN1 : code == 4 ? CE_BYTES : CE_NATIVE;
        SET_STRING_ELT(out, i, Rf_mkCharLenCE(path.data(), static_cast<int>(path.size()), ce));
      }
      q = z + 1;
    }
    return out;
  });
}

// Claims the file `path` for this process: creates it, empty, if it does
// not exist yet, in one step that no other process (on this machine, or on
// another one over a shared folder) can take at the same time. TRUE when
// this call made it, FALSE when it was there already, NA when it could not
// be made for another reason (the folder gone, not writable).
RcppExport SEXP ishikor_claim_file(SEXP path) {
  return ishikor::entry::Guard<false>([&]() -> SEXP {
    if (TYPEOF(path) != STRSXP || XLENGTH(path) != 1 || STRING_ELT(path, 0) == NA_STRING) {
      throw Rcpp::not_compatible("expecting a single path");
    }
    const char* p = R_ExpandFileName(Rf_translateChar(STRING_ELT(path, 0)));
    const int fd = open(p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    int made = NA_LOGICAL;
    if (fd >= 0) {
      close(fd);
      made = 1;
    } else if (errno == EEXIST) {
      made = 0;
    }
    return Rf_ScalarLogical(made);
  });
}
