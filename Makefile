# Two entry points: `make run` starts the shell, `make test` builds and runs every test.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: deps run test release release-config asan bench fuzz clean

deps:
	@scripts/install-deps.sh

release-config: deps
	@cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null

release: release-config
	@cmake --build $(BUILD)/release -j $(JOBS)

asan: deps
	@cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)/asan -j $(JOBS)

# Only the program: a test that does not build must not keep `make run` from starting it.
run: release-config
	@cmake --build $(BUILD)/release -j $(JOBS) --target corva
	$(BUILD)/release/bin/corva $(ARGS)

test: asan
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS)

bench: release
	@for b in $(BUILD)/release/bin/bench_* $(BUILD)/release/bin/*_bench; do [ -x "$$b" ] || continue; echo "== $$b"; $$b; done

# Every fuzz target for FUZZ_SECONDS each (clang only; see scripts/fuzz.sh).
FUZZ_SECONDS ?= 600
fuzz: deps
	@BUILD=$(BUILD) scripts/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
