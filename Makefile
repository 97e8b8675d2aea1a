# A thin front to the CMake presets. PRESET=dev or PRESET=sanitize picks another build for `test`.

SCENARIO ?= examples/chassis.py
PRESET ?= release
JOBS ?= $(shell nproc)
SOURCES = $(shell find benchmarks host platform src tests -name '*.cpp' -o -name '*.h')

.PHONY: run test bench soak format format-check packages clean

run: packages
	@$(call build,release,corvane-host)
	build/corvane-host $(SCENARIO)

test: packages
	@$(call build,$(PRESET),all)
	ctest --preset $(PRESET) --parallel $(JOBS)

# Both simulations over fresh seeds: SEEDS=20000 by default, BASE=N to replay a run.
soak: packages
	@$(call build,release,system-test)
	JOBS=$(JOBS) tests/soak

bench: packages
	@$(call build,release,corvane-bench)
	build/corvane-bench --benchmark_out=build/bench.json --benchmark_out_format=json $(BENCH_FLAGS)

format: packages
	@clang-format -i $(SOURCES)

format-check: packages
	@clang-format --dry-run --Werror $(SOURCES)

packages:
	@cmake/install-packages

clean:
	rm -rf build

build = cmake --preset $(1) --log-level=WARNING >/dev/null && \
        cmake --build --preset $(1) --parallel $(JOBS) --target $(2)
