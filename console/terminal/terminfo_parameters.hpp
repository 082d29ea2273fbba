// What a parameterised terminfo string expects to be given. tiparm() takes
// its parameters as varargs and reads each as the string says (a number for
// %d, a pointer for %s), so a string is expanded only when it asks for
// exactly what the caller passes.
#pragma once

#include <string_view>

namespace quorrin {

// Whether `capability` uses no parameter beyond the first `count`, and each
// only as a number: pushed (%p1..), printed as a number or a character with
// at most two digits of width and precision (%d %o %x %X %c), and used in
// constants, arithmetic, variables and conditions; every % sequence known
// and complete. A string parameter (%s, %l), %p of a parameter not passed,
// and a % that ends the string or names nothing are refused.
bool TakesOnlyNumbers(std::string_view capability, int count);

}  // namespace quorrin
