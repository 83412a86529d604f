#pragma once

#include <string>

#include <rapidjson/document.h>

#include "2d/Component.h"
#include "base/ObjectFactory.h"

namespace kite {
class Node;
}

namespace studio {

// Holds one visual node (sprite, tile map, particle system, armature or UI widget) and makes it a
// child of its owner while the component is attached.
class ComRender : public kite::Component
{
public:
    ComRender();
    static ComRender* create();
    // A component holding node (one reference) under the given name.
    static ComRender* create(kite::Node* node, const char* componentName);
    static kite::Ref* createInstance();

    void onEnter() override;
    void onExit() override;
    // Takes a SerializeRecord; makes the node the entry describes.
    bool serialize(void* record) override;

    virtual kite::Node* getNode() { return _render; }
    // Lets go of the current node and holds node (null leaves none).
    virtual void setNode(kite::Node* node);

    static kite::ObjectFactory::TInfo Type;

protected:
    ~ComRender() override;

private:
    bool readJson(const std::string& fileName, rapidjson::Document& doc);
    // The node of a resource-type-0 entry, or null.
    kite::Node* nodeFromFile(const std::string& className, const std::string& filePath, bool hasActionName,
                             const std::string& actionName);
    kite::Node* armatureFromFile(const std::string& filePath, bool hasActionName, const std::string& actionName);

    kite::Node* _render = nullptr;
};

} // namespace studio
