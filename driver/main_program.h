// The benchmark loop: passes run until the answer after one is not a repeat letter.
#pragma once

// C linkage, so backtraces name it plainly, with nothing to demangle.
extern "C" void main_program();
