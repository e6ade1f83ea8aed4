# Front door of the build. `make demo` and `make test` are all a new machine needs.
.PHONY: all setup host windows test test-host test-windows demo demo-failure screenshots bench fuzz fuzz-merge clean

all: host windows

setup:
	@bash scripts/setup

host: setup
	cmake --preset host >/dev/null
	cmake --build --preset host

windows: setup
	cmake --preset windows >/dev/null
	cmake --build --preset windows

# Every test of both targets: the portable logic on the host under the sanitizers, the Windows
# build under Wine, and the end-to-end suite that runs the real tollvane.exe.
# Both suites run even when the first one fails, so one run shows every failure.
test: host windows
	@status=0; \
	ctest --preset windows || status=1; \
	ctest --preset host || status=1; \
	exit $$status

test-host: host
	ctest --preset host

test-windows: windows
	ctest --preset windows

demo: host windows
	@bash scripts/demo

demo-failure: host windows
	@bash scripts/demo-failure

screenshots: host windows
	@bash scripts/screenshots

bench: setup
	cmake --preset bench >/dev/null
	cmake --build --preset bench --target tollvane_bench
	./build/bench/bench/tollvane_bench

# libFuzzer: every target under fuzz/ for FUZZ_SECONDS seconds each (clang 14, build/fuzz).
FUZZ_SECONDS ?= 60

fuzz: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz

# Minimises the committed corpora together with what earlier `make fuzz` runs found.
fuzz-merge: setup
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz
	bash scripts/fuzz merge

clean:
	rm -rf build
