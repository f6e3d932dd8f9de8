# scripts/bench reader: one page turn of the comic reader against the sample site on loopback,
# under Wine, beside the fetch and the JPEG encode of the same page alone.
fw_install_packages
mkdir -p "$BUILD_DIR"
fw_configure_and_build bench_reader_bench
fw_prepare_prefix
trap fw_cleanup EXIT
fw_start_display
fw_start_wineserver
(cd "$BUILD_DIR/bin" && FABLEWICK_SOURCE_DIR="$ROOT" FABLEWICK_BUILD_DIR="$BUILD_DIR" LC_ALL=zh_CN.UTF-8 READER_BENCH_DETAIL="${READER_BENCH_DETAIL:-}" \
  wine ./bench_reader_bench.exe)
