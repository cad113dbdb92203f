#!/usr/bin/env bash
# Checks that the include arrows between the folders of src/ point down only:
# core/ is the ground; board/, gametree/ and sgf/ stand on it; transitions/
# on those; record/ on those; view/ and search/ on record/; entry/ (the only
# folder that sees R types) on everything. Prints
# the folder graph and fails on an arrow that points up or sideways.
set -euo pipefail
cd "$(dirname "$0")/../src"
declare -A rank=([core]=0 [board]=1 [gametree]=1 [sgf]=1 [transitions]=2 [record]=3 [view]=4 [search]=4 [entry]=5)
status=0
edges=$(grep -rHo '^#include "[a-z_]*/' --include='*.h' --include='*.cpp' . |
  sed -E 's#^\./([a-z_]+)/[^:]*:\#include "([a-z_]+)/#\1 \2#' | sort -u)
while read -r from to; do
  [[ -z "$from" ]] && continue
  if [[ -z "${rank[$from]:-}" || -z "${rank[$to]:-}" ]]; then
    echo "unknown folder in: $from -> $to"; status=1; continue
  fi
  if [[ "$from" != "$to" && ${rank[$to]} -ge ${rank[$from]} ]]; then
    echo "include points up or sideways: $from -> $to"; status=1
  fi
  [[ "$from" != "$to" ]] && echo "  $from -> $to"
done <<< "$edges"
# Only entry/ sees R: no other folder includes an R or Rcpp header.
if grep -rlE '#include <(Rcpp|R\.h|Rinternals|R_ext)' --include='*.h' --include='*.cpp' \
    core board gametree sgf transitions record view search; then
  echo "R headers outside entry/ (above)"; status=1
fi
[[ $status -eq 0 ]] && echo "folder graph: no cycle, arrows point down"
exit $status
