#pragma once

#include <string>

#include <rapidjson/document.h>

#include "base/Ref.h"

namespace studio {

// A widget class defined by a script: the class registry builds its widgets through the script's
// create function, and the layout reader hands each widget's own properties to its property
// function. Lives for the rest of the run once made, as both the registry and the layout reader
// refer to it.
class CustomGUIReader : public kite::Ref
{
public:
    // Not autoreleased. A property id of 0 means no property function.
    static CustomGUIReader* create(const std::string& className, int createFunction, int propertyFunction);

    // The widget the create function returns, or null when it returns no engine object.
    kite::Ref* createInstance();
    // The options as compact JSON text, passed with the class name and the widget.
    void setCustomProps(const std::string& classType, kite::Ref* widget, const rapidjson::Value& options);

    const std::string& getClassName() const { return _className; }

protected:
    CustomGUIReader() = default;
    ~CustomGUIReader() override;
    void init(const std::string& className, int createFunction, int propertyFunction);

private:
    std::string _className;
    int _createFunction = 0;
    int _propertyFunction = 0;
};

} // namespace studio
