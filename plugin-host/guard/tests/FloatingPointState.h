// The floating-point control state of this thread (the x87 control word and
// MXCSR), for tests of code that changes it.
#pragma once

inline unsigned short ControlWord() {
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

inline unsigned int Mxcsr() {
    unsigned int word;
    __asm__ volatile("stmxcsr %0" : "=m"(word));
    return word;
}

inline void SetFloatingPointState(unsigned short control, unsigned int mxcsr) {
    __asm__ volatile("fldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr));
}

// 1/3 computed now, stored (so rounded to a double): 0.33333333333333331
// in double or extended precision, 0.3333333432674408 in single.
inline double OneThird() {
    volatile double one = 1, three = 3;
    volatile double third = one / three;
    return third;
}
