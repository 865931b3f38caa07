# Two commands do all the set-up on a fresh Debian machine: `make run` and `make test`.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test test-asan test-tsan windows test-windows gui examples clean

setup:
	@bash scripts/setup.sh

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/src/cli/yov-analyze examples/inventory.xlsx --stock examples/stock_pile.xlsx

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The run driver, window, report writer and sheet reader tests under ThreadSanitizer: the worker
# thread's hand-over, the report rows, sort and deflate threads, and the sheet tokenizer's.
test-tsan: setup
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# The libraries, yov-analyze and the suites cross-built for x86_64 Windows (build/windows).
windows: setup
	@JOBS=$(JOBS) bash scripts/windows-build.sh

# The Windows suites under Wine, and the Windows build's example report against the Linux one's.
test-windows: windows build
	@JOBS=$(JOBS) bash scripts/test-windows.sh

gui: build
	@$(BUILD_DIR)/src/app/gui/palletview

# Rewrites the sample workbooks from the generator's fixed data.
examples: build
	@$(BUILD_DIR)/examples/make-examples examples

clean:
	@rm -rf build
