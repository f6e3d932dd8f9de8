# scripts/bench listing: the listing readers against the sample site on loopback, under Wine.
fw_install_packages
mkdir -p "$BUILD_DIR"
fw_configure_and_build bench_listing_bench
fw_prepare_prefix
trap fw_cleanup EXIT
fw_start_display
fw_start_wineserver
(cd "$BUILD_DIR/bin" && FABLEWICK_SOURCE_DIR="$ROOT" FABLEWICK_BUILD_DIR="$BUILD_DIR" LC_ALL=zh_CN.UTF-8 \
  wine ./bench_listing_bench.exe)
