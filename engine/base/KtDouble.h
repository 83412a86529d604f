#pragma once

#include "base/Clonable.h"
#include "base/Ref.h"

namespace kite {

class DataVisitor;

// A reference-counted double for the older object-based API.
class __Double : public Ref, public Clonable
{
public:
    static __Double* create(double value);

    double getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Double* clone() const override;

protected:
    explicit __Double(double value) : _value(value) {}

private:
    double _value;
};

} // namespace kite
