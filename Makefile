# Thin wrapper over CMake. Builds go to build/ beside this Makefile; `make
# run` and `make report` work on the sample in the current directory, so
# `make -f path/to/Makefile run` works from anywhere.
SHELL := /bin/bash
.SHELLFLAGS := -eo pipefail -c

# The repository: the directory of this Makefile.
TOP     := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
JOBS    ?= $(shell nproc)
RELEASE := $(TOP)/build/release
TESTDIR := $(TOP)/build/test
# The sample of `make run` (events, run record, saved standard output) and
# the weights `make report` writes beside it.
RUN_EVENTS := eventravu_Vindle.out
RECORD  := $(RUN_EVENTS).json
LOG     := dvcsgen.log
WEIGHTS := eventravu_Vindle.weights

.PHONY: help deps release run report test bench sample clean

help:
	@echo "make run      build the optimised generator and write the default sample here ($(RUN_EVENTS), $(RECORD), $(LOG))"
	@echo "make report   pictures and checks of the sample here, into report/ (after make run)"
	@echo "make test     build and run the test suite under AddressSanitizer and UBSan"
	@echo "make release  build the optimised programs into $(RELEASE)"
	@echo "make bench    build and run the benchmarks"
	@echo "make deps     install the missing Debian packages"
	@echo "make sample   a merged sample of EVENTS events as RUNS seeded runs on this machine's cores, into SAMPLE/ (EVENTS=$(EVENTS) RUNS=$(RUNS) SEED=$(SEED) SAMPLE=$(SAMPLE); OVERWRITE=1 replaces an old one)"
	@echo "make clean    remove the builds"

deps:
	@$(TOP)/scripts/install-deps

release: deps
	cmake -S $(TOP) -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DDVCS_TESTS=OFF -DDVCS_BENCH=ON >/dev/null
	cmake --build $(RELEASE) -j $(JOBS)

run: release
	$(RELEASE)/src/dvcsgen | tee $(LOG)

# Pictures and checks of the sample of the last `make run`, into report/. The
# sample and its run record are looked for before anything is built.
report:
	@for f in $(RUN_EVENTS) $(RECORD); do \
	  [ -f "$$f" ] || { echo "make report: no $$f in $(CURDIR): run \`make run\` first" >&2; exit 1; }; \
	done
	@$(MAKE) --no-print-directory -f $(abspath $(lastword $(MAKEFILE_LIST))) release
	$(RELEASE)/tools/dvcstool/dvcstool weights $(RUN_EVENTS) -o $(WEIGHTS)
	PYTHONPATH=$(RELEASE)/tools/python /usr/bin/python3 $(TOP)/tools/report/dvcsreport.py $(RUN_EVENTS) $(WEIGHTS) -o report \
	  --dvcstool $(RELEASE)/tools/dvcstool/dvcstool

test: deps
	cmake -S $(TOP) -B $(TESTDIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVCS_SANITIZE=ON -DDVCS_TESTS=ON >/dev/null
	cmake --build $(TESTDIR) -j $(JOBS)
	ctest --test-dir $(TESTDIR) --output-on-failure -j $(JOBS)

# A sample of EVENTS events as RUNS seeded runs (seeds SEED, SEED+1, ...) on
# this machine's cores, merged into $(SAMPLE)/sample.weights; OVERWRITE=1
# empties an old sample there first.
EVENTS ?= 1000000
RUNS   ?= $(shell nproc)
SEED   ?= 1
SAMPLE ?= sample
sample: release
	$(TOP)/scripts/dvcs-local $(if $(OVERWRITE),--overwrite) $(EVENTS) $(RUNS) $(SEED) $(SAMPLE)

bench: release
	for b in $(RELEASE)/bench/bench_*; do $$b; done

clean:
	rm -rf $(TOP)/build
