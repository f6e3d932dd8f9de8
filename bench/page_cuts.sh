# scripts/bench page_cuts: the comic dialog's volume walk (ParseVolumeBlock) on generated
# detail-page volume blocks of 10,000 and 100,000 volumes, natively, in Release: as the dialog
# runs it (stopping at 10,000 volumes), taking every volume, cut volume by volume with plain
# TextBetween calls, and on rows that carry none of the markers.
# Extra arguments go to the benchmark program (--runs=N, mode names).
# Sourced by scripts/bench with ROOT, BUILD_DIR, JOBS and the fw_* helpers.

bench_dir="$BUILD_DIR-bench"
fw_build_native_bench "$bench_dir" bench_page_cuts_bench || exit 1

"$bench_dir/bench_page_cuts_bench" "$@" | tee "$bench_dir/page_cuts.txt"

# The goal: for every mode, the walk at 100,000 volumes within 15x its time at 10,000 (a walk
# that is linear in the block, or stops at the bound, meets it; a quadratic one takes ~100x).
awk '
  { split($2, v, "="); split($4, t, "="); ms[$1 " " v[2]] = t[2]; names[$1] = 1 }
  END {
    missed = 0
    for (n in names) {
      small = ms[n " 10000"]; big = ms[n " 100000"]
      if (small == "" || big == "") continue
      ratio = small > 0 ? big / small : 0
      if (ratio > 15) { printf "goal missed: %s at 100000 volumes is %.1fx its time at 10000\n", n, ratio; missed = 1 }
      else printf "goal met: %s at 100000 volumes is %.1fx its time at 10000 (at most 15x)\n", n, ratio
    }
    if (!missed) print "page-cut goals met"
    exit missed
  }' "$bench_dir/page_cuts.txt"
