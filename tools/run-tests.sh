#!/bin/sh
# Runs every test: the Release build under a virtual display, then the cross-thread tests
# again in a ThreadSanitizer build.
set -eu
cd "$(dirname "$0")/.."
cmake --build build --parallel
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure --timeout 600

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBERRY_TSAN=ON
cmake --build build-tsan --parallel --target PluginTests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure --timeout 900 -R CrossThread

# The robustness campaigns (damaged states and preset files, odd audio) in an AddressSanitizer and
# UndefinedBehaviorSanitizer build; any report ends the run and names the case to replay.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBERRY_ASAN=ON
cmake --build build-asan --parallel --target RobustnessTests
ASAN_OPTIONS="halt_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    build-asan/tests/robustness/RobustnessTests
