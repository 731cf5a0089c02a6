#!/bin/sh
# The C++ interface as another program uses it: the build installed into a
# fresh prefix, examples/api/hs071.cpp built against the installed package
# (find_package(kvam)) in a fresh folder, and run: it ends with status 0 when
# it has solved HS071.  Arguments: the build folder and the source folder.
set -e
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
mkdir "$work/app"
cp "$src/examples/api/hs071.cpp" "$work/app/"
cat > "$work/app/CMakeLists.txt" <<'END'
cmake_minimum_required(VERSION 3.25)
project(hs071 CXX)
find_package(kvam REQUIRED)
add_executable(hs071 hs071.cpp)
target_link_libraries(hs071 PRIVATE kvam::kvam)
END
cmake -S "$work/app" -B "$work/app/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/app/build" >/dev/null
"$work/app/build/hs071"
