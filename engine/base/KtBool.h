#pragma once

#include "base/Clonable.h"
#include "base/Ref.h"

namespace kite {

class DataVisitor;

// A reference-counted bool for the older object-based API.
class __Bool : public Ref, public Clonable
{
public:
    static __Bool* create(bool value);

    bool getValue() const { return _value; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Bool* clone() const override;

protected:
    explicit __Bool(bool value) : _value(value) {}

private:
    bool _value;
};

} // namespace kite
