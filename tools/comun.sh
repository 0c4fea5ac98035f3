# Shared settings of the project's scripts (sourced, not run).
SQLITE_VERSION=3.50.2
BETTER_SQLITE3_VERSION=12.2.0
SQLITE_SHA256=a913223215ca54cd5957c46bbc2d1b3d480e1d4e166553f65998df148c82cc55
VELMORA_CACHE="${VELMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora}"
VELMORA_SQLITE_DIR="$VELMORA_CACHE/sqlite-$SQLITE_VERSION"
export VELMORA_SQLITE_DIR
# The hashing library of the signing script, its ES modules as npm ships
# them; each file's sha256 is pinned in tools/noble-hashes.sha256.
NOBLE_HASHES_VERSION=1.0.0
VELMORA_NOBLE_DIR="$VELMORA_CACHE/noble-hashes-$NOBLE_HASHES_VERSION"
export VELMORA_NOBLE_DIR
# The npm tools of the build and of the browser tests (tools/web), installed
# by tools/preparar from the committed lockfile into a folder named after it.
VELMORA_WEB_DIR="$VELMORA_CACHE/web-$(sha256sum "$(dirname "${BASH_SOURCE[0]}")/web/package-lock.json" | cut -c1-16)"
export VELMORA_WEB_DIR
