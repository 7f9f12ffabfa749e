#!/bin/sh
# exported_symbols.sh BUILD_DIR -- every name the brix libraries export is brix's own: in
# namespace brix, or a brix_ name of the C interface. A shared build (BRIX_SHARED) is read with
# nm -D (the dynamic symbols a program binds); a static one through the archives' default-visibility
# definitions (readelf), the names a shared build of the same objects exports, less the standard
# library's template instances its version script keeps inside. Exit 77 (skipped) when the tools
# are missing.
set -eu
build=$1

for tool in nm readelf c++filt; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "exported_symbols: skipped: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shared=$(ls "$build"/libbrix.so 2>/dev/null || true)
if [ -n "$shared" ]; then
    echo "exported_symbols: the shared libraries' dynamic symbols (nm -D --defined-only)"
    # shellcheck disable=SC2086
    nm -D --defined-only $shared | awk 'NF == 3 { print $3 }' >"$work/names"
else
    archives=$(ls "$build"/libbrix_platform.a "$build"/libbrix_player.a "$build"/libbrix_framework.a)
    echo "exported_symbols: static libraries: their default-visibility definitions (readelf)"
    # Num: Value Size Type Bind Vis Ndx Name -- strong definitions that are not hidden.
    # shellcheck disable=SC2086
    readelf -sW $archives | awk '$5 == "GLOBAL" && $6 == "DEFAULT" && $7 != "UND" && NF >= 8 { print $8 }' >"$work/names"
fi
# AddressSanitizer adds an ODR indicator (__odr_asan.NAME) beside each global: not a name of its own.
grep -v '^__odr_asan\.' "$work/names" | c++filt | sort -u >"$work/demangled"
count=$(wc -l <"$work/demangled")
if [ "$count" -lt 100 ]; then
    echo "exported_symbols: only $count names found in $build: not the brix libraries?"
    exit 1
fi
# brix's own: brix::..., the type information of brix's classes, the C interface's brix_ names.
grep -v -E '^(brix::|brix_|typeinfo for brix::|typeinfo name for brix::|vtable for brix::)' "$work/demangled" >"$work/foreign" || true
if [ -s "$work/foreign" ]; then
    echo "exported_symbols: $(wc -l <"$work/foreign") of $count exported names are not brix's:"
    head -50 "$work/foreign"
    exit 1
fi
echo "exported_symbols: all $count exported names are brix's"
