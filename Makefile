# Two commands for a fresh Debian 12 machine:
#   make run    builds the shipped launcher and starts it under Wine
#   make test   builds everything and runs every test (native, Windows under Wine, fuzzing)
# Both install what they need first (tools/setup.sh).

BUILD        ?= build
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 30
ROOT         := $(abspath .)
B            := $(abspath $(BUILD))
MINGW        := -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/toolchain-mingw32.cmake
PREFIX_DIR   := $(B)/wineprefix

DIST         ?= $(ROOT)/dist

.PHONY: all setup native win ship dist fuzz-build test run bench fuzz clean

all: test

setup:
	@bash tools/setup.sh

# The port of the tests' loopback server is chosen once per build tree and compiled into the
# test build's host settings.
$(B)/test-port:
	@mkdir -p $(B)
	@/usr/bin/python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])" > $@

native: setup
	@cmake -S . -B $(B)/native -DCMAKE_BUILD_TYPE=Debug -DQV_WERROR=ON >/dev/null
	@cmake --build $(B)/native -j $(JOBS)

win: setup $(B)/test-port
	@port=$$(cat $(B)/test-port); host=127.0.0.1:$$port; \
	cmake -S . -B $(B)/win $(MINGW) -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=ON \
	  -DQV_TEST_PORT=$$port -DQV_HOST_PORTAL=$$host -DQV_HOST_GAMESITE=$$host \
	  -DQV_HOST_FORUM=$$host -DQV_HOST_GAMERES=$$host -DQV_WINEPREFIX=$(PREFIX_DIR) >/dev/null
	@cmake --build $(B)/win -j $(JOBS)

# The parsers are fuzzed as 32-bit code, the width of the shipped exe (size_t and pointer sums
# overflow where a 64-bit build would not).
fuzz-build: setup
	@CC=clang CXX=clang++ cmake -S . -B $(B)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
	  -DQV_WERROR=ON -DQV_FUZZ_SECONDS=$(FUZZ_SECONDS) -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 \
	  -DCMAKE_EXE_LINKER_FLAGS=-m32 -DZLIB_LIBRARY=/usr/lib32/libz.a -DZLIB_INCLUDE_DIR=/usr/include >/dev/null
	@cmake --build $(B)/fuzz -j $(JOBS)

# The shipped launcher: Release, stripped, the real host constants, no tests.
ship: setup
	@cmake -S . -B $(B)/ship $(MINGW) -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF \
	  -DQV_WINEPREFIX=$(PREFIX_DIR) >/dev/null
	@cmake --build $(B)/ship -j $(JOBS)

# The release: the shipped configuration as $(DIST)/Quorvane-<version>.exe with SHA256SUMS and
# BUILDINFO.txt; SKIN_DIR, the QV_HOST_* hosts and the SIGN_* settings come through the
# environment (see tools/dist/dist.py and the README's Release section).
dist: setup
	@/usr/bin/python3 tools/dist/dist.py build --source $(ROOT) --build $(B) --out $(DIST) --jobs $(JOBS)

# One ctest run over the three build trees.
$(B)/CTestTestfile.cmake:
	@mkdir -p $(B)
	@printf 'subdirs("native" "win" "fuzz")\n' > $@

test: native win fuzz-build $(B)/CTestTestfile.cmake
	@cd $(B) && ctest -j $(JOBS) --output-on-failure --timeout 900 --repeat until-pass:2

run: ship
	@bash tools/wine/run-launcher.sh $(B)/ship/app/Quorvane.exe $(B)/run

# Speed, memory and size against baselines measured side by side; one table, also written to
# $(B)/bench/results.csv. The Windows figures run under Wine on a private Xvfb.
bench: native win
	@/usr/bin/python3 bench/run_bench.py $(B)

fuzz: FUZZ_SECONDS=600
fuzz: fuzz-build
	@cd $(B)/fuzz && ctest -j $(JOBS) -L fuzz --output-on-failure --timeout 1200

clean:
	rm -rf $(B)
