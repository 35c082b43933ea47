/* Prints each math function's result on a fixed pseudo-random set of inputs, one line per call,
   so two C libraries can be compared bit for bit (glibc against mingw-w64 under Wine):

     gcc -O2 -fno-builtin libm_probe.c -o probe -lm && ./probe >linux.txt
     x86_64-w64-mingw32-gcc-posix -O2 -fno-builtin -D__USE_MINGW_ANSI_STDIO=1 -static \
       libm_probe.c -o probe.exe && wine64 probe.exe | tr -d '\r' >windows.txt
     paste -d' ' linux.txt windows.txt | awk '$4 != $8 {n[$1]++} END {for (f in n) print f, n[f]}'

   The functions are those the engine calls; -fno-builtin keeps the compiler from folding them. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static uint64_t state = 0x9E3779B97F4A7C15ull;

static double uniform(double lo, double hi) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return lo + (hi - lo) * (double)(state >> 11) / 9007199254740992.0;
}

static double call(int f, double x, double y) {
  switch (f) {
    case 0: return tanh(x * 0.5);
    case 1: return exp(x);
    case 2: return log(fabs(x) + 1e-9);
    case 3: return log10(fabs(x) + 1e-9);
    case 4: return pow(fabs(x), y);
    case 5: return sin(x);
    case 6: return cos(x);
    default: return hypot(x, y);
  }
}

int main(void) {
  static const char* const names[] = {"tanh", "exp", "log", "log10", "pow", "sin", "cos", "hypot"};
  for (int f = 0; f < 8; ++f) {
    state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 200000; ++i) {
      const double x = uniform(-20, 20), y = uniform(-5, 5);
      const double r = call(f, x, y);
      uint64_t bits;
      memcpy(&bits, &r, sizeof bits);
      printf("%s %a %a %016llx\n", names[f], x, y, (unsigned long long)bits);
    }
  }
  return 0;
}
