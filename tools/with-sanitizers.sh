#!/usr/bin/env bash
# Runs a command (an R process) with the compiler's sanitizer runtimes
# preloaded, as the library of .lib-san needs: leak detection off (R itself is
# not instrumented and keeps its memory until exit), every UBSan report fatal.
set -euo pipefail
asan=$(g++ -print-file-name=libasan.so)
ubsan=$(g++ -print-file-name=libubsan.so)
export LD_PRELOAD="$asan:$ubsan"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:allow_user_segv_handler=1:detect_stack_use_after_return=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
exec "$@"
