#!/bin/sh
# Runs every test: the Release build under a virtual display, then the cross-thread tests
# again in a ThreadSanitizer build, the built bundle under RealtimeSanitizer, and the host tests
# and the robustness tests in an AddressSanitizer build.
set -eu
cd "$(dirname "$0")/.."
cmake --build build --parallel
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure --timeout 600

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBERRY_TSAN=ON
cmake --build build-tsan --parallel --target PluginTests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    xvfb-run -a ctest --test-dir build-tsan --output-on-failure --timeout 900 -R CrossThread

# The host that checks the bundle under RealtimeSanitizer is built with clang, apart from the product.
cmake -S tests/rtsan -B build-rtsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-22 -DCMAKE_CXX_COMPILER=clang++-22 \
    "-DGLIMBERRY_VST3_BUNDLE=$PWD/build/plugin/GlimberryBastowhelm_artefacts/Release/VST3/Glimberry Bastowhelm.vst3"
cmake --build build-rtsan --parallel
xvfb-run -a ctest --test-dir build-rtsan --output-on-failure --timeout 600

# A sanitized bundle needs the sanitizer runtime loaded before it, so its host is built the same
# way. Leaks are checked: what the bundle still holds when it unloads is ours to free.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMBERRY_ASAN=ON
cmake --build build-asan --parallel --target HostTests
ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build-asan --output-on-failure --timeout 900 -R Hosted

# In the same build, the robustness campaigns (damaged states and preset files, odd audio); any
# report ends the run and names the case to replay.
cmake --build build-asan --parallel --target RobustnessTests
ASAN_OPTIONS="halt_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    build-asan/tests/robustness/RobustnessTests
