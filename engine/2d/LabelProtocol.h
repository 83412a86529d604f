#pragma once

#include <string>

namespace kite {

// The two text operations every label kind answers.
class LabelProtocol
{
public:
    virtual ~LabelProtocol() = default;
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& getString() const = 0;
};

} // namespace kite
