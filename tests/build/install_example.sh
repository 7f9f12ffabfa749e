#!/bin/sh
# install_example.sh BUILD_DIR SOURCE_DIR [FLAGS] -- installs the already-built libraries into a
# temporary prefix, builds examples/ from a folder of its own against that prefix, once with
# CMake's find_package and once with pkg-config, and runs the starter's headless test of each,
# play_module's headless render and render_wav (C) against modplay's WAV.
# FLAGS are the compiler and linker flags the libraries were built with that a program linking
# them needs as well (the sanitizers'). Exit 77 (skipped) when a tool it needs is missing.
set -eu
build=$1
source=$2
extra=${3:-}

for tool in cmake pkg-config c++; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "install_example: skipped: $tool is not installed"
        exit 77
    fi
done
generator=
if command -v ninja >/dev/null 2>&1; then
    generator="-G Ninja"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

# With CMake: a project that knows brix only through the installed package.
cmake -S "$source/examples" -B "$work/cmake" $generator -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
      -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_C_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
cmake --build "$work/cmake" >/dev/null

# With pkg-config: the flags of brix.pc and nothing else.
mkdir -p "$work/pc"
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs brix)
for program in starter starter_test; do
    main=main.cpp
    [ "$program" = starter_test ] && main=starter_test.cpp
    # shellcheck disable=SC2086
    c++ -O1 -Wall -Wextra -o "$work/pc/$program" "$source/examples/$main" "$source/examples/starter.cpp" $flags $extra
done

# The headless runs, each in a folder with the build's composed module as its music.
status=0
for variant in cmake pc; do
    run=$work/run-$variant
    mkdir -p "$run" "$run/xdg"
    ln -s "$build/zephyrine.mod" "$run/music.mod"
    echo "== starter_test built with $variant"
    if ! (cd "$run" && XDG_RUNTIME_DIR="$run/xdg" "$work/$variant/starter_test"); then
        status=1
    fi
    [ -x "$work/$variant/starter" ] || { echo "FAILED: no starter program built with $variant"; status=1; }
done
# The player alone, without the framework.
echo "== play_module built with cmake"
if ! (cd "$work/run-cmake" && XDG_RUNTIME_DIR="$work/run-cmake/xdg" "$work/cmake/play_module" --headless music.mod); then
    status=1
fi
# The C program's WAV: the same bytes as modplay's render at its defaults.
echo "== render_wav built with cmake, against modplay -o"
if ! (cd "$work/run-cmake" && "$work/cmake/render_wav" music.mod c.wav && "$build/modplay" -o modplay.wav music.mod &&
      cmp c.wav modplay.wav); then
    echo "FAILED: render_wav's WAV differs from modplay's"
    status=1
fi
exit $status
