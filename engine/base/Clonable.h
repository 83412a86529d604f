#pragma once

namespace kite {

// Second base of objects that can copy themselves; clone gives a new autoreleased copy.
class Clonable
{
public:
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

} // namespace kite
