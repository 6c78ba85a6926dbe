#!/bin/sh
# Fresh machine to built plug-in: dependencies, then a Release build of everything in build/.
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then tools/install-dependencies.sh; else sudo tools/install-dependencies.sh; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel
