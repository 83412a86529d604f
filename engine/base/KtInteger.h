#pragma once

#include "base/Clonable.h"
#include "base/Ref.h"

namespace kite {

class DataVisitor;

// A reference-counted int for the older object-based API.
class __Integer : public Ref, public Clonable
{
public:
    static __Integer* create(int value);

    int getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Integer* clone() const override;

protected:
    explicit __Integer(int value) : _value(value) {}

private:
    int _value;
};

} // namespace kite
