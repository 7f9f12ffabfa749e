#!/bin/sh
# docs_check.sh SOURCE_DIR -- the reference of the public headers builds with doxygen without a
# warning (the Doxyfile fails on any, an undocumented public call among them). Exit 77 (skipped)
# without doxygen.
set -eu
if ! command -v doxygen >/dev/null 2>&1; then
    echo "docs_check: skipped: doxygen is not installed (scripts/bootstrap doxygen)"
    exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$1"
BRIX_DOCS_OUTPUT="$out" doxygen docs/brix/Doxyfile
