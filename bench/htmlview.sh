# scripts/bench htmlview: the built-in HTML view's parser, serialisation and text on a 16 MB
# page, the parse time of pages made to be hard on the parser, and of pages made against its
# bookkeeping at 1 and 4 MiB, under Wine. Prints medians in milliseconds; an argument gives the
# size of the first two kinds in MB.
fw_install_packages
fw_configure_and_build bench_htmlview_bench
fw_prepare_prefix
trap fw_cleanup EXIT
fw_start_display
fw_start_wineserver
"$BUILD_DIR/wine-exec" "$BUILD_DIR/bin/bench_htmlview_bench.exe" "$@"
