# ishikor: build, demo, tests, sanitizers.
#
#   make demo       install what is missing, build, run the main job
#   make test       install what is missing, build, run the whole test suite
#   make browser-test  the browser check of view() in headless chromium
#   make sanitize   the test suite against an ASan/UBSan build of the library
#   make check      R CMD build + R CMD check --no-manual on the tarball
#   make bench      ishikor beside its peers (npm packages in bench/), one table
#   make fuzz       randomized campaign over every entry point (tests/fuzz/);
#                   CASES=per entry point, SEED=, LIB=.lib or .lib-san (the
#                   sanitizer build of make sanitize), FUZZ_JOBS=, FUZZ_ARGS=
#   make valgrind   the test suite under valgrind's memcheck
#   make cluster-test  (root) a Slurm cluster of two node daemons on this
#                   machine; game_info() and moves() through
#                   future.batchtools on it equal the sequential tables
#
# The package is installed into a project-local library (.lib/), never into
# the system's R library.

SHELL := /bin/bash
R_LIB := $(CURDIR)/.lib
R_LIB_SAN := $(CURDIR)/.lib-san
SAN_SRC := $(CURDIR)/.build-san
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
export MAKEFLAGS_R := -j$(JOBS)

DEBS := r-base-dev r-cran-rcpp r-cran-testthat r-cran-png r-cran-future \
  r-cran-progressr r-cran-htmlwidgets r-cran-jsonlite r-cran-shiny \
  r-cran-dbi r-cran-rsqlite

.PHONY: deps install demo test browser-test sanitize sanitize-build check man clean bench fuzz \
  valgrind cluster-test

deps:
	@bash tools/ensure-debs.sh $(DEBS) $(EXTRA_DEBS)

install: deps
	@mkdir -p $(R_LIB)
	@# R's make does not track headers: a header newer than the library means
	@# every object is rebuilt.
	@if [ -f src/ishikor.so ] && [ -n "$$(find src -name '*.h' -newer src/ishikor.so)" ]; then \
	  find src -name '*.o' -delete; fi
	MAKEFLAGS=$(MAKEFLAGS_R) R_MAKEVARS_USER=$(CURDIR)/tools/Makevars.dev \
	  R CMD INSTALL --no-test-load --library=$(R_LIB) . > .install.log 2>&1 \
	  || { cat .install.log; exit 1; }
	@if grep -E 'warning:' .install.log; then echo "compiler warnings (see above)"; exit 1; fi
	@echo "installed ishikor into $(R_LIB)"

demo: install
	R_LIBS=$(R_LIB) Rscript tools/demo.R

test: install
	R_LIBS=$(R_LIB) Rscript tests/run.R

# The browser check of view() alone (test-view.R): Debian's chromium driven
# from node by the puppeteer-core of tests/browser/package-lock.json, with
# screenshots of a few states in tests/browser/screenshots/.
browser-test: install
	@bash tools/ensure-debs.sh chromium nodejs
	@command -v npm > /dev/null || bash tools/ensure-debs.sh npm
	cd tests/browser && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
	ISHIKOR_SCREENSHOTS=$(CURDIR)/tests/browser/screenshots R_LIBS=$(R_LIB) Rscript tests/run.R view

# The library compiled with AddressSanitizer and UndefinedBehaviorSanitizer,
# built from a copy of the sources so that its objects never mix with the
# ordinary build. R itself is not rebuilt: the compiler's libasan is preloaded.
sanitize: sanitize-build
	R_LIBS=$(R_LIB_SAN) bash tools/with-sanitizers.sh Rscript tests/run.R

sanitize-build: deps
	@rm -rf $(SAN_SRC) && mkdir -p $(SAN_SRC) $(R_LIB_SAN)
	@git ls-files -z --cached --others --exclude-standard | \
	  tar --null -T - -cf - | tar -xf - -C $(SAN_SRC)
	MAKEFLAGS=$(MAKEFLAGS_R) R_MAKEVARS_USER=$(CURDIR)/tools/Makevars.sanitize \
	  R CMD INSTALL --no-test-load --library=$(R_LIB_SAN) $(SAN_SRC) > .install-san.log 2>&1 \
	  || { cat .install-san.log; exit 1; }

# The fuzz campaign. LIB=.lib builds the ordinary library first; any other
# library (.lib-san from make sanitize) is used as it is.
CASES ?= 2000
SEED ?= 1
LIB ?= .lib
FUZZ_JOBS ?= 4
fuzz: $(if $(filter .lib $(R_LIB),$(LIB)),install,deps)
	Rscript tests/fuzz/fuzz.R --cases=$(CASES) --seed=$(SEED) --lib=$(LIB) \
	  --jobs=$(FUZZ_JOBS) $(FUZZ_ARGS)

# The test suite under valgrind's memcheck; fails on any invalid access,
# uninitialised use or definite leak with a frame in the package's library.
VALGRIND_LOG := $(CURDIR)/.valgrind.log
valgrind: install
	R_LIBS=$(R_LIB) R --vanilla -d "valgrind --tool=memcheck --leak-check=full \
	  --errors-for-leak-kinds=definite --show-leak-kinds=definite \
	  --num-callers=40 --suppressions=$(CURDIR)/tests/fuzz/valgrind.supp \
	  --log-file=$(VALGRIND_LOG)" --no-echo --file=tests/run.R
	Rscript tests/fuzz/valgrind-check.R $(VALGRIND_LOG)

# The library is built without debug information (tools/Makevars.check), as
# binary packages ship it.
check: deps
	@rm -rf .check && mkdir -p .check
	cd .check && R CMD build .. && \
	  _R_CHECK_FORCE_SUGGESTS_=false ISHIKOR_BROWSER_MODULES=$(CURDIR)/tests/browser \
	  R_MAKEVARS_USER=$(CURDIR)/tools/Makevars.check R CMD check --no-manual ishikor_*.tar.gz

# Not part of test or CI: timings on this machine, ishikor beside the npm
# peers pinned in bench/package.json and GNU Go. REPS timed runs per figure;
# the figures over whole collections of files stop at BENCH_BUDGET seconds
# of runs each (see bench/bench.R).
REPS ?= 5
BENCH_OUT := $(CURDIR)/bench/out
bench: install
	@bash tools/ensure-debs.sh time g++ nodejs gnugo r-cran-future
	@command -v npm > /dev/null || bash tools/ensure-debs.sh npm
	cd bench && npm ci --no-audit --no-fund --loglevel=error
	@mkdir -p $(BENCH_OUT)
	g++ -O2 -std=c++17 -o $(BENCH_OUT)/gen bench/gen.cpp
	g++ -O2 -std=c++17 -o $(BENCH_OUT)/scan bench/scan.cpp
	g++ -O2 -std=c++17 -o $(BENCH_OUT)/gtp bench/gtp.cpp
	R_LIBS=$(R_LIB) Rscript bench/bench.R $(BENCH_OUT) $(REPS)
	R_LIBS=$(R_LIB) Rscript bench/search.R $(BENCH_OUT) $(REPS)
	R_LIBS=$(R_LIB) Rscript bench/view.R $(BENCH_OUT) $(REPS)

# A batch cluster of one machine from Debian's Slurm (tools/cluster/): the
# daemons, their files and the job registry live in a temporary folder, and
# are stopped and removed at the end, also on failure or interrupt.
CLUSTER_DEBS := slurm-wlm munge iproute2 r-cran-batchtools r-cran-future.batchtools \
  r-cran-future.apply
cluster-test: install
	@bash tools/ensure-debs.sh --no-start $(CLUSTER_DEBS)
	R_LIBS=$(R_LIB) bash tools/cluster/run.sh

man:
	Rscript -e 'roxygen2::roxygenise(roclets = c("rd", "namespace"), load_code = "source")'

# Every generated output: the libraries, builds and logs, the demo's picture,
# the benchmark's and the fuzz campaign's outputs, R CMD check's folders and
# tarballs, and the npm modules of bench/ and tests/browser/.
clean:
	rm -rf $(R_LIB) $(R_LIB_SAN) $(SAN_SRC) .check .check.log .install*.log \
	  .valgrind.log demo-output bench/out bench/node_modules tests/fuzz/out \
	  tests/browser/node_modules tests/browser/out *.Rcheck ishikor_*.tar.gz
	find src -name '*.o' -delete -o -name '*.so' -delete
