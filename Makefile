# Front door of the build. `make demo` and `make test` are all a new machine needs.
.PHONY: all setup setup-wine10 host windows release test test-host test-windows test-wine10 demo demo-failure screenshots bench \
        bench-startup sign dist installers windows-kit fuzz fuzz-merge clean

all: host windows release

setup:
	@bash scripts/setup

host: setup
	cmake --preset host >/dev/null
	cmake --build --preset host

windows: setup
	cmake --preset windows >/dev/null
	cmake --build --preset windows

# tollvane-check for Linux build pipelines: optimised, without sanitizers, in build/release.
release: setup
	cmake --preset release >/dev/null
	cmake --build --preset release

# Every test of both targets: the portable logic on the host under the sanitizers, the Windows
# build under Wine, and the end-to-end suite that runs the real tollvane.exe.
# Both suites run even when the first one fails, so one run shows every failure.
# The Windows build's tests and the end-to-end suite run under Debian 12's Wine 8 (this machine's)
# and again under Debian 13's Wine 10 (the root `scripts/setup wine10` makes once); the host-only
# tests run once. Every CTest entry has a time limit (cmake/TestEntries.cmake); an entry without
# one fails at once.
test: setup-wine10 host windows release
	@cmake -DBUILD_DIR=build/windows -P cmake/CheckTestTimeouts.cmake
	@cmake -DBUILD_DIR=build/host -P cmake/CheckTestTimeouts.cmake
	@status=0; \
	ctest --preset windows || status=1; \
	ctest --preset host || status=1; \
	ctest --preset windows-wine10 || status=1; \
	ctest --preset e2e-wine10 || status=1; \
	exit $$status

setup-wine10:
	@bash scripts/setup wine10

# Only the tests that run under Wine, under Wine 10.
test-wine10: setup-wine10 host windows release
	@status=0; \
	ctest --preset windows-wine10 || status=1; \
	ctest --preset e2e-wine10 || status=1; \
	exit $$status

test-host: host
	@cmake -DBUILD_DIR=build/host -P cmake/CheckTestTimeouts.cmake
	ctest --preset host

test-windows: windows
	@cmake -DBUILD_DIR=build/windows -P cmake/CheckTestTimeouts.cmake
	ctest --preset windows

demo: host windows
	@bash scripts/demo

demo-failure: host windows
	@bash scripts/demo-failure

screenshots: host windows
	@bash scripts/screenshots

# The host benchmarks of the manifest reader and resolution, then the launcher's start-up.
bench: setup bench-startup
	cmake --preset bench >/dev/null
	cmake --build --preset bench --target tollvane_bench
	./build/bench/bench/tollvane_bench

# tollvane.exe against a minimal starter under Wine, in alternating runs.
bench-startup: windows
	@bash scripts/startup-bench

# Signed copies of the Windows programs in build/signed/:
#   make sign SIGN_CERT=studio.pem SIGN_KEY=studio.key [SIGN_TIMESTAMP_URL=http://...]
#   make sign SIGN_CERT=studio.pem SIGN_PKCS11_MODULE=vendor-pkcs11.so SIGN_PKCS11_KEY='pkcs11:...'
# SIGN_INPUT="a.exe b.msi" signs those files instead, each copy keeping its name; one file a line
# (SIGN_INPUT="$$(printf '%s\n' build/installers/*.exe)") or SIGN_INPUT_LIST=list.txt for names
# with blanks.
# A key passphrase or a token's PIN goes in a file (SIGN_KEY_PASSWORD_FILE, SIGN_PKCS11_PIN_FILE)
# or the environment (SIGN_KEY_PASSWORD, SIGN_PKCS11_PIN), never on the command line.
export SIGN_CERT SIGN_KEY SIGN_PKCS12 SIGN_KEY_PASSWORD_FILE SIGN_TIMESTAMP_URL SIGN_OUT SIGN_INPUT SIGN_INPUT_LIST \
       SIGN_PKCS11_MODULE SIGN_PKCS11_KEY SIGN_PKCS11_PIN_FILE SIGN_PKCS11_ENGINE
sign: windows
	@bash scripts/sign

# The release zip: build/dist/tollvane-VERSION.zip.
dist: windows release
	@bash scripts/dist

# The self-test kit for a studio's QA machines and hosted Windows runners:
# build/tollvane-windows-kit.zip (tollvane-selftest.exe, the launcher, the probe game, the minimal
# starter, README.txt).
windows-kit: windows
	@bash scripts/windows-kit build

# Installers (NSIS, MSI, Inno Setup where its compiler runs) in build/installers/: of the studio's
# game with INSTALLERS_GAME_FOLDER, INSTALLERS_NAME, INSTALLERS_PUBLISHER, INSTALLERS_VERSION,
# INSTALLERS_SCOPE (per-machine or per-user), INSTALLERS_PREREQUISITES and INSTALLERS_KINDS; of the
# demo game without them (see scripts/installers).
export INSTALLERS_GAME_FOLDER INSTALLERS_NAME INSTALLERS_PUBLISHER INSTALLERS_VERSION INSTALLERS_SCOPE \
       INSTALLERS_PREREQUISITES INSTALLERS_KINDS INSTALLERS_LAUNCHER INSTALLERS_GAME
installers: windows
	@bash scripts/installers

# libFuzzer: every target under fuzz/ (or those named in FUZZ_TARGETS) for FUZZ_SECONDS seconds
# each (clang 14, build/fuzz).
FUZZ_SECONDS ?= 60

fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_TARGETS="$(FUZZ_TARGETS)" bash scripts/fuzz

# Minimises the committed corpora together with what earlier `make fuzz` runs found.
fuzz-merge: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	bash scripts/fuzz merge

clean:
	rm -rf build
