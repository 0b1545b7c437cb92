#!/usr/bin/env bash
# One command for everything: ./build.sh run | test | build | asan
#   run    installs what is missing, builds, and starts NOTAKO on the database beside it
#   test   installs what is missing, builds, and runs every test (offscreen)
#   build  installs what is missing and builds
#   asan   builds into build-asan/ with AddressSanitizer and UBSan and runs the tests there
# Safe to run again: packages already installed are skipped and the build is reused.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake make g++ pkg-config qt6-base-dev libsqlite3-dev sqlite3 libsodium-dev
          fonts-ipafont-gothic fonts-ipafont-mincho
          qt6-translations-l10n fcitx5-frontend-qt6 libcsv-dev libxlsxwriter-dev desktop-file-utils strace
          qt6-charts-dev poppler-utils libzstd-dev)

install_missing_packages() {
    local missing=() pkg
    for pkg in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

build_into() { # build_into DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}

run_tests_in() {
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$1" --output-on-failure --parallel "$(nproc)"
}

command=${1:-}
case "$command" in
run)
    install_missing_packages
    build_into build
    # An empty ONBAKO.mdb beside NOTAKO when none is there (the build writes
    # one too, but only when it relinks NOTAKO); an existing one is kept.
    build/notako/core/notako_mkdb build/bin/ONBAKO.mdb
    cd build/bin
    exec ./NOTAKO
    ;;
test)
    install_missing_packages
    build_into build
    run_tests_in build
    ;;
build)
    install_missing_packages
    build_into build
    ;;
asan)
    install_missing_packages
    build_into build-asan -DSUITE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
    # UBSan reports fail the test instead of scrolling by in a passing one.
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=0 run_tests_in build-asan
    ;;
*)
    echo "usage: $0 run | test | build | asan" >&2
    exit 2
    ;;
esac
