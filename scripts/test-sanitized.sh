#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs it. Any report fails
# the run; leaks inside the system libraries are listed in lsan.supp.
source "$(dirname "$0")/common.sh"
setup
build asan
# intercept_tls_get_addr=0: the leak checker of Debian's GCC 12 guesses the
# size of a dlopen'ed library's thread-local block from a header glibc 2.19
# used to put before it, whenever the block starts 16 bytes into a page; with
# Mesa's LLVM in the main thread it then reads a garbage size and its tracer
# crashes at exit (seen in software_frame_test, by where the allocator
# happened to place the block). Those blocks are the libraries' own; the
# program's thread-locals are static TLS and are still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$root" && ctest --preset asan -j"$(nproc)"
