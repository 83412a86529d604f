#pragma once

#include <map>
#include <string>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/Value.h"
#include "math/Size.h"

namespace kite::ui {
class Widget;
}

namespace studio {

// The process-wide entry point that turns an editor UI layout (JSON or the binary container) into
// a widget tree.
class GUIReader : public kite::Ref
{
public:
    typedef void (kite::Ref::*SEL_ParseEvent)(const std::string& className, kite::Ref* widget,
                                              const rapidjson::Value& customOptions);

    static GUIReader* getInstance();
    static void destroyInstance();

    // Autoreleased and without a parent, or null.
    kite::ui::Widget* widgetFromJsonFile(const char* fileName);
    kite::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // Four dot-separated decimal fields a.b.c.d as a*1000 + b*100 + c*10 + d; 0 for a text
    // shorter than 7 characters. Missing fields read as 0 and the sum saturates instead of overflowing.
    int getVersionInteger(const char* text);

    void storeFileDesignSize(const char* fileName, const kite::Size& size);
    const kite::Size getFileDesignSize(const char* fileName) const;

    const std::string& getFilePath() const { return _filePath; }
    void setFilePath(const std::string& path);

    // The object is not retained: its owner keeps it alive while it is registered.
    void registerCustomWidget(const std::string& className, kite::Ref* object, SEL_ParseEvent callback);
    kite::Ref* getCustomObject(const std::string& className) const;
    SEL_ParseEvent getCustomParser(const std::string& className) const;

protected:
    GUIReader();
    ~GUIReader() override;

private:
    std::string _filePath;
    kite::ValueMap _fileDesignSizes;
    std::map<std::string, kite::Ref*> _customObjects;
    std::map<std::string, SEL_ParseEvent> _customParsers;
};

} // namespace studio
