#!/bin/sh
# install_example.sh BUILD_DIR SOURCE_DIR [FLAGS] -- installs the already-built libraries into a
# temporary prefix, builds examples/ from a folder of its own against that prefix, once with
# CMake's find_package and once with pkg-config, and runs the starter's headless test of each,
# play_module's headless render and render_wav (C) against modplay's WAV.
# Then installs the CMake-built examples into the prefix, moves the prefix elsewhere and runs the
# installed programs from there: they find the libraries (RUNPATH $ORIGIN/../lib) and the toolkit's
# pictures (text drawn by hello_text) relative to themselves.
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
for program in starter starter_test hello_text; do
    sources="$source/examples/main.cpp $source/examples/starter.cpp"
    [ "$program" = starter_test ] && sources="$source/examples/starter_test.cpp $source/examples/starter.cpp"
    [ "$program" = hello_text ] && sources="$source/examples/hello_text.cpp"
    # shellcheck disable=SC2086
    c++ -O1 -Wall -Wextra -o "$work/pc/$program" $sources $flags $extra
done
# pkg-config gives no run path: a program linked against shared libraries outside the system's
# folders finds them through LD_LIBRARY_PATH, as with any such library.
pc_env="LD_LIBRARY_PATH=$prefix/lib"

# The headless runs, each in a folder with the build's composed module as its music.
status=0
for variant in cmake pc; do
    run=$work/run-$variant
    mkdir -p "$run" "$run/xdg"
    ln -s "$build/zephyrine.mod" "$run/music.mod"
    env=
    [ "$variant" = pc ] && env=$pc_env
    # Linked statically, the library is part of the program and finds its pictures relative to
    # the program's own folder: hello_text draws text once installed (below), not from here.
    programs=starter_test
    [ -e "$prefix/lib/libbrix.so" ] && programs="starter_test hello_text"
    for program in $programs; do
        echo "== $program built with $variant"
        # shellcheck disable=SC2086
        if ! (cd "$run" && env $env XDG_RUNTIME_DIR="$run/xdg" "$work/$variant/$program"); then
            status=1
        fi
    done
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

# The examples installed beside brix, the whole prefix moved, and the installed programs run from
# a folder of their own with nothing but the composed module in it.
cmake --install "$work/cmake" --prefix "$prefix" >/dev/null
moved=$work/elsewhere/prefix
mkdir -p "$work/elsewhere"
mv "$prefix" "$moved"
run=$work/run-moved
mkdir -p "$run/xdg"
cp "$build/zephyrine.mod" "$run/music.mod"
for command in "hello_text" "starter_test" "play_module --headless music.mod" "modplay --version" \
               "modplay --seconds 2 -o song.wav music.mod"; do
    echo "== installed, prefix moved: $command"
    # shellcheck disable=SC2086
    if ! (cd "$run" && env -u LD_LIBRARY_PATH XDG_RUNTIME_DIR="$run/xdg" "$moved/bin/"$command); then
        echo "FAILED: $moved/bin/$command"
        status=1
    fi
done
[ -s "$run/song.wav" ] || { echo "FAILED: the installed modplay wrote no song.wav"; status=1; }
exit $status
