/*
 * A message that copies its name and type but keeps only the pointer to its body, so the body must
 * stay alive for as long as anyone reads it.
 */
#pragma once

#include <string>

#include "mvc/interfaces/INotification.h"

namespace Mvc::Patterns {

class Notification : public Interfaces::INotification
{
public:
    explicit Notification(const std::string& name, const void* body = nullptr, const std::string& type = "")
        : _name(name), _body(body), _type(type)
    {
    }
    ~Notification() override = default;

    const std::string& getName() const override { return _name; }
    void setBody(const void* body) override { _body = body; }
    const void* getBody() const override { return _body; }
    void setType(const std::string& type) override { _type = type; }
    const std::string& getType() const override { return _type; }
    std::string toString() const override;
    std::string& toString(std::string& out) const override;

private:
    std::string _name;
    // Never deleted here; readers must know the real type to cast it back.
    const void* _body;
    std::string _type;
};

} // namespace Mvc::Patterns
