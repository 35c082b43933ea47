#pragma once
// The exponentials, powers of ten and the sine and cosine of the filter design, each
// within one unit in the last place of the correctly rounded value and computed only with
// IEEE +, -, *, / and integer arithmetic (never the C library's), so coefficients are the same on
// every system.

namespace tovik::math {

double exp(double x);
double pow10(double x);  // 10^x
double sin(double x);
double cos(double x);

}  // namespace tovik::math
