# Shared by scripts/test, scripts/run and scripts/bench: packages, build, Wine prefix, display.
# Source it; it defines functions and sets ROOT and BUILD_DIR.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
JOBS="${JOBS:-$(nproc)}"

FW_PACKAGES="g++-mingw-w64-i686-posix wine wine32:i386 xvfb xauth cmake make googletest g++ clang libclang-rt-dev python3 fonts-wqy-zenhei fonts-dejavu-core locales imagemagick"

fw_log() { printf '[fablewick] %s\n' "$*" >&2; }

# Installs only what is missing, so a second run is quiet and quick.
fw_install_packages() {
  local missing=() pkg extra="${1:-}"
  for pkg in $FW_PACKAGES $extra; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  fw_log "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

fw_configure_and_build() {
  if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-i686.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  cmake --build "$BUILD_DIR" -j "$JOBS" -- --no-print-directory "$@" >"$BUILD_DIR/build.log" 2>&1 || {
    grep -E 'error|Error' "$BUILD_DIR/build.log" | head -n 60 >&2
    fw_log "build failed (full log: $BUILD_DIR/build.log)"
    return 1
  }
}

# Builds one native benchmark target in Release into its own folder (argument 1).
fw_build_native_bench() {
  local dir="$1" target="$2"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$dir" -j "$JOBS" --target "$target" >"$dir/build.log" 2>&1 || {
    grep -E 'error' "$dir/build.log" | head -n 40 >&2
    fw_log "benchmark build failed (full log: $dir/build.log)"
    return 1
  }
}

# Wine converts file names through the host locale's charset: when the host has no
# zh_CN.UTF-8 locale, LC_ALL=zh_CN.UTF-8 falls back to ASCII and every Chinese path fails.
# Build that locale into the build folder (no root needed) and point LOCPATH at it.
fw_prepare_locale() {
  locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8' && return 0
  local dir="$BUILD_DIR/locale"
  if [ ! -f "$dir/zh_CN.UTF-8/LC_CTYPE" ]; then
    mkdir -p "$dir"
    localedef -i zh_CN -f UTF-8 "$dir/zh_CN.UTF-8" >/dev/null 2>&1 || true
  fi
  [ -f "$dir/zh_CN.UTF-8/LC_CTYPE" ] && export LOCPATH="$dir"
  return 0
}

fw_wine_env() {
  fw_prepare_locale
  export WINEPREFIX="$BUILD_DIR/wineprefix"
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
}

# Creates the build's Wine prefix once, with a CJK font standing in for 宋体 and the
# usual Windows UI faces, so Chinese captions are legible.
fw_prepare_prefix() {
  fw_wine_env
  if [ -f "$WINEPREFIX/.fablewick-ready" ]; then
    fw_unmanaged_windows
    return 0
  fi
  fw_log "creating Wine prefix $WINEPREFIX"
  rm -rf "$WINEPREFIX"
  LC_ALL=zh_CN.UTF-8 wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  local font
  font="$(ls /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc 2>/dev/null | head -n 1)"
  if [ -n "$font" ]; then
    cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    local reg="$BUILD_DIR/fonts.reg"
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      for face in "宋体" "SimSun" "新宋体" "NSimSun" "Tahoma" "Arial" "MS Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
        printf '"%s"="WenQuanYi Zen Hei"\r\n' "$face"
      done
    } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } >"$reg"
    LC_ALL=zh_CN.UTF-8 wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1 || true
    wineserver -w
  fi
  touch "$WINEPREFIX/.fablewick-ready"
  fw_unmanaged_windows
}

# With no window manager on the display, Wine waits up to 2 s for one whenever a managed
# window is hidden or destroyed; unmanaged windows skip that wait (about 2 s per GUI test).
fw_unmanaged_windows() {
  [ -f "$WINEPREFIX/.fablewick-unmanaged" ] && return 0
  local reg="$BUILD_DIR/unmanaged.reg"
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n' >"$reg"
  wine regedit /S "$(winepath -w "$reg" 2>/dev/null)" >/dev/null 2>&1 || true
  wineserver -w
  touch "$WINEPREFIX/.fablewick-unmanaged"
}

# The fuzz targets (fuzz/<target>_fuzz.cpp): clang, libFuzzer, ASan and UBSan, in a build
# folder of their own.
FUZZ_DIR="$BUILD_DIR-fuzz"

fw_build_fuzz() {
  if [ ! -f "$FUZZ_DIR/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFABLEWICK_FUZZ=ON \
      -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  fi
  cmake --build "$FUZZ_DIR" -j "$JOBS" >"$FUZZ_DIR/build.log" 2>&1 || {
    grep -E 'error' "$FUZZ_DIR/build.log" | head -n 40 >&2
    fw_log "fuzz build failed (full log: $FUZZ_DIR/build.log)"
    return 1
  }
}

# fw_run_fuzz <target> <seconds>: fails when libFuzzer reports a crash, a sanitizer error,
# a leak or an input that runs over 60 s. The seed corpus (and the dictionary
# fuzz/corpus/<target>.dict, when there is one) is only read; what the run finds collects in
# the build folder.
fw_run_fuzz() {
  local target="$1" seconds="$2"
  local found="$FUZZ_DIR/corpus/$target" crashes="$FUZZ_DIR/crashes/$target" seeds=()
  mkdir -p "$found" "$crashes"
  [ -d "$ROOT/fuzz/corpus/$target" ] && seeds=("$ROOT/fuzz/corpus/$target")
  # Seeds named by fuzz/corpus/<target>.pages (files of the repository, such as sample-site
  # pages) are copied in, so the corpus never keeps copies of them.
  if [ -f "$ROOT/fuzz/corpus/$target.pages" ]; then
    local listed="$FUZZ_DIR/seeds/$target" page
    rm -rf "$listed" && mkdir -p "$listed"
    while read -r page; do
      case "$page" in ''|'#'*) continue ;; esac
      cp "$ROOT/$page" "$listed/$(printf '%s' "$page" | tr '/' '_')"
    done <"$ROOT/fuzz/corpus/$target.pages"
    seeds+=("$listed")
  fi
  local dict=()
  [ -f "$ROOT/fuzz/corpus/$target.dict" ] && dict=(-dict="$ROOT/fuzz/corpus/$target.dict")
  fw_log "fuzzing $target for ${seconds}s (log: $FUZZ_DIR/$target.log)"
  if ! "$FUZZ_DIR/${target}_fuzz" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 "${dict[@]}" \
      -artifact_prefix="$crashes/" "$found" "${seeds[@]}" >"$FUZZ_DIR/$target.log" 2>&1; then
    grep -E -A 30 'ERROR|runtime error|_fuzz: |Test unit written' "$FUZZ_DIR/$target.log" | head -n 60 >&2
    fw_log "fuzz target $target failed (log: $FUZZ_DIR/$target.log, input in $crashes)"
    return 1
  fi
  grep -E '^Done|#[0-9]+.*DONE' "$FUZZ_DIR/$target.log" | tail -n 1 >&2 || true
}

FW_XVFB_PID=""
FW_WINESERVER_STARTED=""

# Starts Xvfb on a free display (Xvfb picks it) unless FW_USE_DISPLAY is set.
fw_start_display() {
  local fifo
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  FW_XVFB_PID=$!
  local num
  read -r num <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$num"
}

# Keeps one wineserver alive for the whole run, so each program starts quickly.
fw_start_wineserver() {
  fw_wine_env
  wineserver -p && FW_WINESERVER_STARTED=1
  # Start Wine's own services now, away from the test runner's pipes: a service that
  # inherits them keeps CTest waiting for end of output after the last test.
  LC_ALL=zh_CN.UTF-8 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  # Likewise the desktop process (explorer): started by the first test that opens a window, it
  # keeps that test's output pipe, and CTest waits for that test as long as the desktop lives.
  LC_ALL=zh_CN.UTF-8 wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1 || true
}

fw_cleanup() {
  if [ -n "$FW_WINESERVER_STARTED" ]; then
    fw_wine_env
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "$FW_XVFB_PID" ]; then
    kill "$FW_XVFB_PID" >/dev/null 2>&1 || true
    wait "$FW_XVFB_PID" 2>/dev/null || true
  fi
}
