// The test binary stands in for a program where the console needs one.
#include "common/console.hpp"

const char module_name[9] = "Q7TESTS ";
