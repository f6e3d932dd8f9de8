# scripts/bench regex: our regex engine against libstdc++'s std::regex on generated GBK
# listing pages (64 KiB, 1 MiB, 16 MiB) for every listing pattern, natively, in Release.
# Extra arguments go to the benchmark program (a pattern name, --size=N, --no-std).
# Sourced by scripts/bench with ROOT, BUILD_DIR, JOBS and the fw_* helpers.

bench_dir="$BUILD_DIR-bench"
fw_build_native_bench "$bench_dir" bench_regex_bench || exit 1

"$bench_dir/bench_regex_bench" "$@" | tee "$bench_dir/regex.txt"

# The goals: no crash of ours at any size (the program above would have died), time per
# byte at 16 MiB within 1.5x of that at 64 KiB, and at 64 KiB at least 20x std::regex; for
# the leading loop before short matches, time per byte at 4 MiB within 1.5x of that at 1 MiB.
awk '
  { split($4, o, "="); split($5, s, "="); ours[$2 " " $3] = o[2]; std[$2 " " $3] = s[2]; names[$2] = 1 }
  END {
    missed = 0
    for (n in names) {
      small = ours[n " 65536"]; big = ours[n " 16777216"]; theirs = std[n " 65536"]
      if (small != "" && big != "" && small / big > 1.5) { printf "goal missed: %s 16 MiB is %.2fx slower per byte than 64 KiB\n", n, small / big; missed = 1 }
      if (small != "" && theirs ~ /^[0-9.]+$/ && small < 20 * theirs) { printf "goal missed: %s at 64 KiB is %.1fx std::regex\n", n, small / theirs; missed = 1 }
    }
    one = ours["leading-loop 1048576"]; four = ours["leading-loop 4194304"]
    if (one != "" && four != "" && one / four > 1.5) { printf "goal missed: leading-loop 4 MiB is %.2fx slower per byte than 1 MiB\n", one / four; missed = 1 }
    if (!missed) print "regex goals met"
    exit missed
  }' "$bench_dir/regex.txt"
