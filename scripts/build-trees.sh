# The build trees of the tests and the package, and the cmake options of each, in one place:
# scripts/run-tests, scripts/cross-build and tests/package/run-package-tests read them from here
# (source this file), so that a tree is configured the same way wherever it is built.

# The window backends are insisted on where they are tested, so that a missing library fails the
# build instead of leaving the backends and their tests out.
windowBackends=(-DGRIDMARK_WAYLAND=ON -DGRIDMARK_X11=ON)

# Sets treeOptions to the cmake options of a tree:
#   tests     Release, warnings as errors, with the tests and benchmarks (CI's release stage)
#   sanitize  Debug with the address and undefined-behaviour sanitizers
#   fuzz      the libFuzzer targets, built with clang
#   package   Release, the program alone, for its Debian package
#   host      Release, the build machine's program and data generators for a cross build
TreeOptions() {
  case $1 in
    tests) treeOptions=(-DCMAKE_BUILD_TYPE=Release -DGRIDMARK_WERROR=ON "${windowBackends[@]}") ;;
    sanitize) treeOptions=(-DCMAKE_BUILD_TYPE=Debug -DGRIDMARK_WERROR=ON -DGRIDMARK_SANITIZE=ON
                           -DGRIDMARK_BENCH=OFF -DGRIDMARK_VM_TESTS=OFF "${windowBackends[@]}") ;;
    fuzz) treeOptions=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DGRIDMARK_FUZZ=ON
                       -DGRIDMARK_TESTS=OFF -DGRIDMARK_BENCH=OFF) ;;
    package) treeOptions=(-DCMAKE_BUILD_TYPE=Release -DGRIDMARK_TESTS=OFF -DGRIDMARK_BENCH=OFF) ;;
    host) treeOptions=(-DCMAKE_BUILD_TYPE=Release -DGRIDMARK_BENCH=OFF) ;;
    *) echo "There is no build tree named '$1'" >&2; return 2 ;;
  esac
}

# ConfigureTree SOURCE TREE [BUILD_DIR]: configures BUILD_DIR (SOURCE/build/TREE by default) as
# the tree TREE of the sources in SOURCE.
ConfigureTree() {
  local treeOptions
  TreeOptions "$2"
  cmake -S "$1" -B "${3:-$1/build/$2}" "${treeOptions[@]}" >/dev/null
}

# BuildTree SOURCE TREE [BUILD_DIR]: configures the tree and builds all of it on every core.
BuildTree() {
  ConfigureTree "$@"
  cmake --build "${3:-$1/build/$2}" -j "$(nproc)"
}
