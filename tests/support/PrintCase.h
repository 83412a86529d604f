#pragma once

#include <ostream>

// Prints a table row by its name, so test lists show the row's name instead of its bytes.
#define KITE_PRINT_CASE_BY_NAME(Type)                                                                                  \
    [[maybe_unused]] inline void PrintTo(const Type& c, std::ostream* os)                                              \
    {                                                                                                                  \
        *os << c.name;                                                                                                 \
    }
