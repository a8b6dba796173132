// The benchmark loop: passes run until the answer after one is not a repeat letter.
#pragma once

void main_program();
