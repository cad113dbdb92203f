#!/usr/bin/env bash
# Samples the timed calls of one benchmark figure with perf and prints the
# top entries of the profile.
#
#   R_LIBS=.lib bash bench/profile.sh OUTDIR FIGURE [N] [TOP]
set -euo pipefail
out=$1 figure=$2 n=${3:-20} top=${4:-15}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/ctl" "$dir/ack"
PERF_CTL=$dir/ctl PERF_ACK=$dir/ack \
  perf record -q -D -1 --control "fifo:$dir/ctl,$dir/ack" -o "$dir/perf.data" \
  Rscript "$here/profile.R" "$out" "$figure" "$n" 2>&1 | grep -v '^\[ perf' || true
perf report -i "$dir/perf.data" --no-children --sort dso,symbol 2>/dev/null |
  grep -v '^#' | grep '%' | sed 's/ *$//; s/  *-  *-$//' | cut -c1-120 | head -n "$top"
