// GNU Go as a peer: one GTP session that loads every record of a list and
// asks for the stones of its final position.
//
//   gtp GNUGO LIST OUT REPS BUDGET
//
// starts `GNUGO --mode gtp` once and, for every file of LIST (one path per
// line), sends "loadsgf FILE", "list_stones black" and "list_stones white",
// each answered before the next is sent. One pass over the list is a
// warm-up, then up to REPS passes are timed (steady clock, the whole list
// each), as bench.R times its own figures: no further pass once the timed
// ones have used BUDGET seconds, and a warm-up that alone took more than a
// tenth of BUDGET counts as the first timed pass. Prints
// "gnugo SECONDS FILES PASSES" with the median pass time. OUT receives, for
// every file of the warm-up pass, one line: "ok<TAB>black stones<TAB>white
// stones" (GTP vertices, space separated) or "fail<TAB>the answer".
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Session {
  FILE* to = nullptr;
  FILE* from = nullptr;
  pid_t pid = -1;

  explicit Session(const std::string& program) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) Die("pipe");
    pid = fork();
    if (pid < 0) Die("fork");
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      execlp(program.c_str(), program.c_str(), "--mode", "gtp", static_cast<char*>(nullptr));
      std::perror(program.c_str());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to = fdopen(in[1], "w");
    from = fdopen(out[0], "r");
    if (!to || !from) Die("fdopen");
  }

  static void Die(const char* what) {
    std::perror(what);
    std::exit(1);
  }

  // Sends one command and answers the response without its status character
  // and blank line; `ok` tells whether the status was "=".
  std::string Ask(const std::string& command, bool* ok) {
    std::fputs(command.c_str(), to);
    std::fputc('\n', to);
    std::fflush(to);
    std::string response;
    char line[1 << 16];
    bool first = true;
    while (std::fgets(line, sizeof line, from)) {
      std::string l(line);
      if (l == "\n") {
        if (first) continue;  // stray blank lines before an answer
        break;
      }
      first = false;
      response += l;
    }
    if (response.empty()) {
      std::cerr << "GNU Go ended the session at: " << command << "\n";
      std::exit(1);
    }
    *ok = response[0] == '=';
    response.erase(0, 1);
    while (!response.empty() && (response.back() == '\n' || response.back() == ' ')) {
      response.pop_back();
    }
    if (!response.empty() && response[0] == ' ') response.erase(0, 1);
    return response;
  }

  ~Session() {
    bool ok;
    Ask("quit", &ok);
    std::fclose(to);
    std::fclose(from);
    int status;
    waitpid(pid, &status, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: gtp GNUGO LIST OUT REPS BUDGET\n";
    return 2;
  }
  std::vector<std::string> files;
  {
    std::ifstream list(argv[2]);
    for (std::string l; std::getline(list, l);) {
      if (!l.empty()) files.push_back(l);
    }
  }
  const std::size_t reps = std::max(1, std::atoi(argv[4]));
  const double budget = std::atof(argv[5]);
  Session gnugo(argv[1]);
  bool ok;
  gnugo.Ask("protocol_version", &ok);  // GNU Go is up before the clock starts

  std::string out;
  std::vector<double> times;
  double used = 0;
  for (int pass = 0; times.size() < reps && (times.empty() || used < budget); ++pass) {
    const auto t0 = std::chrono::steady_clock::now();
    for (const std::string& f : files) {
      bool loaded, black_ok, white_ok;
      const std::string answer = gnugo.Ask("loadsgf " + f, &loaded);
      std::string black, white;
      if (loaded) {
        black = gnugo.Ask("list_stones black", &black_ok);
        white = gnugo.Ask("list_stones white", &white_ok);
        loaded = black_ok && white_ok;
      }
      if (pass == 0) out += loaded ? "ok\t" + black + "\t" + white + "\n" : "fail\t" + answer + "\n";
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double t = std::chrono::duration<double>(t1 - t0).count();
    if (pass > 0 || t > budget / 10) {
      times.push_back(t);
      used += t;
    }
  }
  std::ofstream(argv[3], std::ios::binary) << out;
  std::sort(times.begin(), times.end());
  // The median; of an even number of passes, the mean of the middle two.
  const std::size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::cout << "gnugo " << median << " " << files.size() << " " << n << "\n";
  return 0;
}
