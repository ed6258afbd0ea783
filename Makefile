# Thin wrapper over CMake. `make run` builds the optimised generator and runs
# it in the current directory; `make test` builds and runs the test suite
# under AddressSanitizer and UndefinedBehaviorSanitizer.
SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c

JOBS    ?= $(shell nproc)
RELEASE := build/release
TESTDIR := build/test

.PHONY: deps release run report test bench sample clean

deps:
	@scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DDVCS_TESTS=OFF -DDVCS_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)

run: release
	$(RELEASE)/src/dvcsgen | tee dvcsgen.log

# Pictures and checks of the sample of the last `make run`, into report/.
report: release
	$(RELEASE)/tools/dvcstool/dvcstool weights eventravu_Vindle.out -o eventravu_Vindle.weights
	/usr/bin/python3 tools/report/dvcsreport.py eventravu_Vindle.out eventravu_Vindle.weights -o report

test: deps
	cmake -S . -B $(TESTDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVCS_SANITIZE=ON -DDVCS_TESTS=ON >/dev/null
	cmake --build $(TESTDIR) -j $(JOBS)
	ctest --test-dir $(TESTDIR) --output-on-failure -j $(JOBS)

# A sample of EVENTS events as RUNS seeded runs (seeds SEED, SEED+1, ...) on
# this machine's cores, merged into $(SAMPLE)/sample.weights.
EVENTS ?= 1000000
RUNS   ?= $(shell nproc)
SEED   ?= 1
SAMPLE ?= sample
sample: release
	scripts/dvcs-local $(EVENTS) $(RUNS) $(SEED) $(SAMPLE)

bench: release
	for b in $(RELEASE)/bench/bench_*; do $$b; done

clean:
	rm -rf build
