#!/bin/sh
# Installs everything the build and the tests need on Debian 12 (run as root).
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends \
    build-essential cmake ninja-build pkg-config git \
    juce-modules-source \
    libfftw3-dev libflac-dev libvorbis-dev libogg-dev \
    libasound2-dev libfreetype-dev libfontconfig1-dev \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev libgl-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    clang-22 libclang-rt-22-dev llvm-22 \
    xvfb xauth locales

# The tests also save and restore under a German number format, where the machine has one.
sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
locale-gen
