// Numbers as the analyses write them into files: in scientific notation
// with a fixed number of digits after the point, exactly as printf's
// "%.*e" prints them in the C locale, whatever numeric locale the process
// has (std::to_chars with a precision is specified to give those digits
// and follows no locale; printf would take the locale's decimal mark).
#pragma once

#include <cassert>
#include <charconv>
#include <string>

inline std::string sa_scientific_text(double value, int digits) {
  char number[64];
  const auto done = std::to_chars(number, number + sizeof number, value, std::chars_format::scientific, digits);
  assert(done.ec == std::errc() && "sa_scientific_text: the number does not fit");
  return std::string(number, done.ptr);
}
