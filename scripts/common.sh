# Shared by scripts/run and scripts/test: installs what is missing, then configures and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BRELVIK_BUILD_DIR:-$ROOT/build}"
PACKAGES=(cmake g++ ninja-build qtbase5-dev qtbase5-private-dev qttools5-dev-tools libcsv-dev zlib1g-dev libbenchmark-dev nodejs clang libclang-rt-dev qtkeychain-qt5-dev libssl-dev fonts-liberation2 poppler-utils tzdata libx11-dev xvfb x11-utils)

install_missing_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# Configures the build tree with the given cache settings.
configure() {
    local generator=() launcher=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        cmake -S "$ROOT" -B "$BUILD_DIR" "${generator[@]}" "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    else
        cmake -S "$ROOT" -B "$BUILD_DIR" "$@" >/dev/null
    fi
}

# Configures, then builds everything: the program, the tests and the benchmarks.
configure_and_build() {
    configure "$@"
    cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}

# Configures, then builds only what a run of the program needs: Brelvik, the
# launcher, the shipped data folder and the libraries they link.
configure_and_build_program() {
    configure "$@"
    cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target Brelvik brelvik-launcher shipped_data
}

# The fuzz targets of tests/fuzz, in a build tree of their own, built with clang.
FUZZ_BUILD_DIR="${BRELVIK_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
FUZZ_SECONDS="${BRELVIK_FUZZ_SECONDS:-10}"

build_fuzzers() {
    local generator=() launcher=()
    command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
    command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    if [ ! -f "$FUZZ_BUILD_DIR/CMakeCache.txt" ]; then
        cmake -S "$ROOT/tests/fuzz" -B "$FUZZ_BUILD_DIR" "${generator[@]}" "${launcher[@]}" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
    else
        cmake -S "$ROOT/tests/fuzz" -B "$FUZZ_BUILD_DIR" >/dev/null
    fi
    # Build-time tools of the tree run instrumented too; their exit must not
    # fail the build on leaks inside Qt.
    ASAN_OPTIONS=detect_leaks=0 cmake --build "$FUZZ_BUILD_DIR" --parallel "$(nproc)"
}

# Runs one fuzz target for FUZZ_SECONDS on a corpus seeded by the program's
# own writers; fails when the target finds a crash, a leak, a hang or an
# input that takes too much memory.
run_fuzzer() {
    local name="$1" runs="$FUZZ_BUILD_DIR/runs/$1"
    rm -rf "$runs"
    mkdir -p "$runs/corpus" "$runs/tmp"
    # The target's scratch folders go below its own run folder, never into
    # the shared temporary folder, whatever way the target ends.
    if TMPDIR="$runs/tmp" BRELVIK_FUZZ_SEEDS="$runs/corpus" QT_QPA_PLATFORM=offscreen TZ=UTC \
        LSAN_OPTIONS="suppressions=$ROOT/tests/fuzz/lsan.supp" \
        "$FUZZ_BUILD_DIR/$name" -max_total_time="$FUZZ_SECONDS" -timeout=25 -rss_limit_mb=2048 \
        -artifact_prefix="$runs/" "$runs/corpus" >"$runs/log" 2>&1; then
        echo "fuzz $name: no crash in ${FUZZ_SECONDS}s ($(grep -o 'Done [0-9]* runs' "$runs/log" | tail -1))"
        rm -rf "$runs/tmp"
    else
        echo "fuzz $name: FAILED, input kept in $runs/"
        tail -n 40 "$runs/log"
        return 1
    fi
}

# Builds and runs every fuzz target, several at once; skipped without clang.
run_fuzzers() {
    if ! command -v clang++ >/dev/null 2>&1; then
        echo "clang++ is not installed: fuzzing skipped"
        return 0
    fi
    build_fuzzers
    export -f run_fuzzer
    export ROOT FUZZ_BUILD_DIR FUZZ_SECONDS
    xargs -P "$(nproc)" -I{} bash -c 'run_fuzzer "$1"' _ {} <"$FUZZ_BUILD_DIR/fuzzers.txt"
}
