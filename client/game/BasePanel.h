#pragma once

#include <string>

#include "2d/Node.h"
#include "game/RuntimePanel.h"

// A panel: a node opened on a layer of the current scene, named by a UI layout and a script.
// The layout is not loaded here: the panel is its own widget, so showing, hiding, enabling and
// disabling act on the panel node itself.
class BasePanel : public kite::Node
{
public:
    static RuntimePanel classBasePanel;
    // Autoreleased; null on failure.
    static BasePanel* create(const std::string& jsonFile, const std::string& scriptName);

    virtual bool initWithFile(const std::string& jsonFile, const std::string& scriptName);

    // Adds the panel to parent (visible) and calls the script's "<script>_open"; false without
    // effect when the panel already has a parent or parent is null.
    virtual bool open(kite::Node* parent);
    // Takes the panel off its parent.
    virtual void close();
    virtual void show();
    virtual void hide();
    virtual void enable();
    virtual void disable();
    bool isEnabled() const { return _enabled; }

    const std::string& getJsonFile() const { return _jsonFile; }
    const std::string& getScriptName() const { return _scriptName; }
    virtual RuntimePanel* getRuntimePanel() const;

protected:
    BasePanel() = default;

    std::string _jsonFile;
    std::string _scriptName;
    bool _enabled = true;
};
