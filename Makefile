# Front door: the build itself is CMake's (see CMakeLists.txt).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test golden-update asan tsan tsan-threads shared-test shared-ci bench bench-smoke fuzz clean bootstrap web \
        web-test web-serve docs

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./zephyrine

test: build
	@[ -d ../shared/modules ] || echo "make test: no module corpus at ../shared/modules: the tests that read it are skipped"
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Rewrites tests/golden/expected/ from this build, only on purpose (review its diff before the
# commit), and keeps the renders in $(BUILD)/golden/ as references for later mismatches.
golden-update: build
	cd $(BUILD) && ZEPHYRINE_GOLDEN_UPDATE=1 tests/test_golden --gtest_filter='GoldenRuns.*'

# The same tests under AddressSanitizer + UndefinedBehaviorSanitizer, and under ThreadSanitizer.
asan: bootstrap
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHYRINE_SANITIZE=address >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

tsan: bootstrap
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHYRINE_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest --output-on-failure -j $(JOBS)

# The test programs whose tests start threads (the output's mixing thread, the player's, two player
# objects rendering at once), under ThreadSanitizer: CI's share of `make tsan`.
TSAN_FOLDERS ?= audio formats player platform module_player
tsan-threads: bootstrap
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPHYRINE_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target $(addprefix test_,$(TSAN_FOLDERS))
	cd build-tsan && ctest --output-on-failure -j $(JOBS) -L '^($(subst $(eval) ,|,$(strip $(TSAN_FOLDERS))))$$'

# The shared library (BRIX_SHARED) into build-shared/: every target built and every test run.
shared-test: bootstrap
	@cmake -S . -B build-shared -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIX_SHARED=ON >/dev/null
	@cmake --build build-shared -j $(JOBS)
	cd build-shared && ctest --output-on-failure -j $(JOBS)

# CI's share of shared-test: what an install of the shared library holds, then the tests of that
# install (examples built with CMake and pkg-config against it and run, also from a moved prefix)
# and of the names it exports. The other tests link the same objects as in `make test`.
shared-ci: bootstrap
	@cmake -S . -B build-shared -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRIX_SHARED=ON >/dev/null
	@cmake --build build-shared -j $(JOBS) --target brix_shared modplay toolkitdemo toolkit_resources zephyrine_mod
	cd build-shared && ctest --output-on-failure -j $(JOBS) -R '^(Install|Symbols)\.'

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# Each benchmark once (one iteration each), that they still run; their figures are not judged.
bench-smoke: build
	@status=0; for b in $(BUILD)/bench/bench_*; do \
	    [ -x "$$b" ] || continue; echo "bench-smoke: $$b"; \
	    "$$b" --benchmark_min_time=0 || { echo "bench-smoke: $$b failed"; status=1; }; \
	done; exit $$status

# The reference of the public headers (include/brix) with its two guide pages, into
# $(BUILD)/docs/html (Debian's doxygen; it fails on any warning, such as an undocumented call).
docs:
	@scripts/bootstrap doxygen
	@mkdir -p $(BUILD)/docs
	BRIX_DOCS_OUTPUT=$(abspath $(BUILD))/docs doxygen docs/brix/Doxyfile
	@echo "docs: $(BUILD)/docs/html/index.html"

# Every fuzz target for FUZZ_SECONDS each (libFuzzer, clang), seeded from ../shared/modules.
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	@scripts/fuzz $(FUZZ_SECONDS)

# The pages, built with Debian's emscripten into build-web/ (its JavaScript optimizer finds acorn
# through NODE_PATH); the native build supplies the build-time generators and, for web-test,
# showrender and modplay to compare with. The program without shared memory is built in a folder
# of its own ($(WEB_BUILD)-st) and lands beside the threaded one in $(WEB_BUILD).
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs
WEB_CMAKE = emcmake cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPHYRINE_HOST_BUILD=$(abspath $(BUILD))
web: build
	@scripts/bootstrap --web
	@$(WEB_ENV) $(WEB_CMAKE) -B $(WEB_BUILD) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
	@$(WEB_ENV) $(WEB_CMAKE) -B $(WEB_BUILD)-st -DZEPHYRINE_WEB_THREADS=OFF -DZEPHYRINE_WEB_OUTPUT=$(abspath $(WEB_BUILD)) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD)-st -j $(JOBS)

# The pages in headless Chromium against showrender and modplay; screenshots in build-web/test/.
web-test: web
	python3 tests/web/web_test.py --web $(WEB_BUILD) --native $(BUILD) --modules ../shared/modules

# The pages on http://127.0.0.1:8000/ with the headers they need.
# PORT=N serves on another port (0 picks a free one).
PORT ?= 8000
web-serve: web
	python3 $(WEB_BUILD)/serve.py --port $(PORT)

clean:
	rm -rf $(BUILD) build-asan build-tsan build-shared build-fuzz $(WEB_BUILD) $(WEB_BUILD)-st
