# The README's two commands are ./quorvane run and ./quorvane test: that script installs what is
# missing (make included) and then runs the targets of the same names here. Each target runs the
# set-up too, unless the script has just done it (QV_SETUP_DONE=1).
# The configurations are the presets of CMakePresets.json; the build folders follow BUILD.

BUILD        ?= build
JOBS         ?= $(shell nproc)
FUZZ_SECONDS ?= 30
ROOT         := $(abspath .)
B            := $(abspath $(BUILD))
PREFIX_DIR   := $(B)/wineprefix

# Wine maps file names through the locale's character set, so everything below runs in a UTF-8
# locale; a fresh system sets none, and C.UTF-8 is always there.
ifeq ($(filter %UTF-8 %utf8 %UTF8 %utf-8,$(or $(LC_ALL),$(LC_CTYPE),$(LANG))),)
export LC_ALL := C.UTF-8
endif

DIST         ?= $(ROOT)/dist
TOOLS        := $(B)/tools

# cmake --build runs make again in each build tree; a make started under this one (MAKELEVEL above
# 0) prints "Entering/Leaving directory" around every step of it. The flag travels to those makes
# in MAKEFLAGS (a build tree of another generator ignores it).
MAKEFLAGS    += --no-print-directory

# make run SKIN_DIR=FOLDER (a relative path counts from here): the launcher with that skin
# folder, checked by the tools' skincheck before it is packed. Without SKIN_DIR: the shipped skin/.
ifneq ($(SKIN_DIR),)
SHIP_SKIN    := -DQV_SKIN_DIR=$(abspath $(SKIN_DIR)) -DQV_SKINCHECK=$(TOOLS)/native/skintools/skincheck
SHIP_NEEDS   := tools-native
else
SHIP_SKIN    := -DQV_SKIN_DIR=$(ROOT)/skin -DQV_SKINCHECK=
SHIP_NEEDS   :=
endif
SHIP_VERSION := $(if $(VERSION),-DQV_VERSION=$(VERSION) -DQV_VERSION_GIVEN_AS=VERSION,-DQV_VERSION= -UQV_VERSION_GIVEN_AS)

.PHONY: all setup native win ship dist run-dist tools tools-native screenshots fuzz-build test run bench fuzz clean

all: test

setup:
ifneq ($(QV_SETUP_DONE),1)
	@bash scripts/setup.sh
endif

# The port of the tests' loopback server is chosen once per build tree and compiled into the
# test build's host settings; so is the port of the TLS loopback server (another one), for the
# https test exe.
$(B)/test-port:
	@mkdir -p $(B)
	@/usr/bin/python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])" > $@
$(B)/test-tls-port: $(B)/test-port
	@/usr/bin/python3 -c "import socket, sys; a, b = socket.socket(), socket.socket(); \
	  a.bind(('127.0.0.1', 0)); b.bind(('127.0.0.1', 0)); \
	  print(next(p for p in (a.getsockname()[1], b.getsockname()[1]) if p != int(sys.argv[1])))" $$(cat $<) > $@

native: setup
	@cmake --preset native -S . -B $(B)/native >/dev/null
	@cmake --build $(B)/native -j $(JOBS)

win: setup $(B)/test-port $(B)/test-tls-port
	@port=$$(cat $(B)/test-port); host=127.0.0.1:$$port; \
	cmake --preset win -S . -B $(B)/win -DQV_TEST_TLS_PORT=$$(cat $(B)/test-tls-port) \
	  -DQV_TEST_PORT=$$port -DQV_HOST_PORTAL=$$host -DQV_HOST_GAMESITE=$$host \
	  -DQV_HOST_FORUM=$$host -DQV_HOST_GAMERES=$$host -DQV_WINEPREFIX=$(PREFIX_DIR) >/dev/null
	@cmake --build $(B)/win -j $(JOBS)

# The parsers are fuzzed as 32-bit code, the width of the shipped exe (size_t and pointer sums
# overflow where a 64-bit build would not).
fuzz-build: setup
	@cmake --preset fuzz -S . -B $(B)/fuzz -DQV_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(B)/fuzz -j $(JOBS)

# The shipped launcher: Release, stripped, the real host constants, no tests.
ship: setup $(SHIP_NEEDS)
	@cmake --preset ship -S . -B $(B)/ship -DQV_WINEPREFIX=$(PREFIX_DIR) $(SHIP_SKIN) $(SHIP_VERSION) >/dev/null
	@cmake --build $(B)/ship -j $(JOBS)

# The three skin tools alone, without the test tree: skinpack, skincheck and skinview for this
# machine in $(TOOLS)/native (skinview there can --dump but not draw), and the Windows programs,
# which draw, in $(TOOLS)/win (run them with scripts/wine/winerun).
tools: tools-native setup
	@cmake -S . -B $(TOOLS)/win -DCMAKE_TOOLCHAIN_FILE=$(ROOT)/cmake/toolchain-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_WINEPREFIX=$(PREFIX_DIR) >/dev/null
	@cmake --build $(TOOLS)/win -j $(JOBS) --target skinpack skincheck skinview
	@echo "skin tools: $(TOOLS)/native/skintools/ and $(TOOLS)/win/skintools/"

tools-native: setup
	@cmake -S . -B $(TOOLS)/native -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(TOOLS)/native -j $(JOBS) --target skinpack skincheck skinview

# The release: the shipped configuration as $(DIST)/Quorvane-<version>.exe with SHA256SUMS and
# BUILDINFO.txt; VERSION, SKIN_DIR, the QV_HOST_* hosts and the SIGN_* settings come through the
# environment (see scripts/dist/dist.py and docs/operators.md).
dist: setup
	@/usr/bin/python3 scripts/dist/dist.py build --source $(ROOT) --build $(B) --out $(DIST) --jobs $(JOBS)

# The release in $(DIST) (the newest Quorvane-*.exe there, or EXE=...) started under Wine as
# make run starts the shipped build.
run-dist: setup
	@exe="$(EXE)"; [ -n "$$exe" ] || exe=$$(ls -t $(DIST)/Quorvane-*.exe 2>/dev/null | head -n 1); \
	if [ -z "$$exe" ]; then echo "run-dist: no Quorvane-*.exe in $(DIST): make dist first" >&2; exit 1; fi; \
	bash scripts/wine/run-launcher.sh "$$exe" $(B)/run-dist

# One ctest run over the three build trees.
$(B)/CTestTestfile.cmake:
	@mkdir -p $(B)
	@printf 'subdirs("native" "win" "fuzz")\n' > $@

test: native win fuzz-build $(B)/CTestTestfile.cmake
	@cd $(B) && ctest -j $(JOBS) --output-on-failure --timeout 900

run: ship
	@bash scripts/wine/run-launcher.sh $(B)/ship/app/Quorvane.exe $(B)/run

# The pictures of docs/ (the login and the game window at 100 % and 150 %) from the current exe,
# under Wine on desktops of their own (scripts/docs/screenshots.py).
screenshots: win
	@bash scripts/docs/screenshots.sh $(B)/win $(ROOT)/docs/pictures

# Speed, memory and size against baselines measured side by side; one table, also written to
# $(B)/bench/results.csv. The Windows figures run under Wine on a private Xvfb.
bench: native win
	@/usr/bin/python3 bench/run_bench.py $(B)

fuzz: FUZZ_SECONDS=600
fuzz: fuzz-build
	@cd $(B)/fuzz && ctest -j $(JOBS) -L fuzz --output-on-failure --timeout 1200

clean:
	rm -rf $(B)
