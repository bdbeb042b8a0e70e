# Shared helpers of the project's scripts. Source it; it sets ROOT and the build folder.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${VANTRY_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# ccache keys an object by the preprocessed source, the flags and the compiler, so a hit is the object that
# compiling would make. CI's fresh clones share one cache of their own: paths are taken relative to the
# clone and its folder is left out of the key (an object's debug line tables then name the folder of the
# clone that compiled it first; the file names and lines in a sanitizer report stay right).
if [[ ${CI:-} == true ]]; then
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/vantry/ccache-ci}"
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-10G}"
fi

# configure_and_build PRESET TARGET...  (incremental)
configure_and_build() {
  local preset=$1
  shift
  # Debian's emscripten 3.1.6 under today's node: the built-in fetch off, Debian's node modules on the path.
  local env=()
  [[ $preset == web ]] && env=(env NODE_OPTIONS=--no-experimental-fetch NODE_PATH=/usr/share/nodejs)
  # Debian's ccache, when it is installed, in front of g++ and clang, and of the clang that em++ runs.
  local launcher=()
  if [[ ${VANTRY_CCACHE:-1} != 0 ]] && command -v ccache >/dev/null; then
    if [[ $preset == web ]]; then env+=(EM_COMPILER_WRAPPER=ccache); else launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  fi
  if [[ ! -f "$ROOT/build/$preset/CMakeCache.txt" ]]; then
    "${env[@]}" cmake --preset "$preset" -S "$ROOT" "${launcher[@]}" >/dev/null
  fi
  "${env[@]}" cmake --build "$ROOT/build/$preset" -j "$JOBS" ${1:+--target "$@"}
}

# start_devnode: starts the dev node in the background with its stdin tied to this shell, so it ends with
# the shell; sets DEVNODE_RPC, DEVNODE_WS, DEVNODE_WEB, DEVNODE_ADMIN. Extra arguments go to the node.
start_devnode() {
  [[ -x "$ROOT/devnode/start" ]] || return 1
  coproc DEVNODE { exec "$ROOT/devnode/start" --exit-on-stdin-close "$@" 2>>"${DEVNODE_LOG:-/dev/null}"; }
  local line
  if ! IFS= read -r -t 60 line <&"${DEVNODE[0]}"; then
    echo "dev node did not start" >&2
    return 1
  fi
  eval "$(node -e 'const j=JSON.parse(process.argv[1]);for (const k of ["rpc","ws","web","admin"]) console.log(`DEVNODE_${k.toUpperCase()}=${JSON.stringify(j[k]||"")}`)' "$line")"
}
