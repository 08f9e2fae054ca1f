#pragma once
// Register records passed to and returned from a software interrupt.
// Fields are the program's signed 16-bit words; a byte register is a half
// of its word (AL is the low byte of AX).
#include <cstdint>

struct RegisterSet {
    int16_t ax = 0;
    int16_t bx = 0;
    int16_t cx = 0;
    int16_t dx = 0;
    int16_t bp = 0;
    int16_t si = 0;
    int16_t di = 0;
    int16_t flags = 0;
};

struct RegisterSetEx {
    int16_t ax = 0;
    int16_t bx = 0;
    int16_t cx = 0;
    int16_t dx = 0;
    int16_t bp = 0;
    int16_t si = 0;
    int16_t di = 0;
    int16_t flags = 0;
    int16_t ds = 0;  // -1: the program's own data segment
    int16_t es = 0;  // -1: the program's own data segment
};

constexpr int16_t carry_flag = 0x0001;
