#pragma once

#include <string>

#include "base/Ref.h"
#include "base/Value.h"

// An application event as the script handler sees it: its name and a value.
class BexaAppData : public kite::Ref
{
public:
    BexaAppData(const std::string& tag, const kite::Value& value) : _tag(tag), _value(value) {}
    ~BexaAppData() override = default;

    const std::string& getTag() const { return _tag; }
    const kite::Value& getValue() const { return _value; }

private:
    std::string _tag;
    kite::Value _value;
};
