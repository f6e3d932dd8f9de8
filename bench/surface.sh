# scripts/bench surface: grey scale and HSL of a 640 x 480 surface buffer, block transforms
# against GetPixel/SetPixelV per pixel, under Wine. Prints medians in milliseconds.
fw_install_packages
fw_configure_and_build
fw_prepare_prefix
trap fw_cleanup EXIT
fw_start_display
fw_start_wineserver
"$BUILD_DIR/wine-exec" "$BUILD_DIR/bin/bench_surface_bench.exe"
