// The checked heap: every block the program takes comes from here and goes back here.
#pragma once

#include <cstddef>

// A block of `bytes` bytes (never 0: callers ask for 1 where they have nothing) from the C
// library's malloc, contents undefined. When malloc gives nothing the process ends through
// system_error_stop("Memory allocation failed"); so the result is never null.
void* heap_take(std::size_t bytes);

// Gives a block from heap_take back to the C library's free.
void heap_release(void* block);

// Seam for tests: how many blocks are live and how many were ever taken, and a forced failure.
long long heap_live_blocks();
long long heap_blocks_taken();
// Makes the nth request from now (1 = the next one) fail as if malloc had given nothing;
// 0 switches the forced failure off.
void heap_fail_request(long long nth);
