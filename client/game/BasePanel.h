#pragma once

#include <string>

#include "2d/LayerColor.h"
#include "game/RuntimePanel.h"

namespace kite::ui {
class Widget;
} // namespace kite::ui

// A piece of game UI: a layout file read into a widget tree, driven by a Lua script whose globals
// <script>, <script>_open and <script>_close are called when the panel is made, opened and
// cleared. The root layout is not a child of the panel: opening adds it beside the panel layer.
class BasePanel : public kite::LayerColor
{
public:
    // Nothing defines or passes an action code: doAction stays empty.
    enum EACT : int
    {
        EACT_NONE = 0
    };

    static RuntimePanel classBasePanel;
    // Autoreleased; null for an empty layout name or when init fails.
    static BasePanel* create(const std::string& jsonFile, const std::string& scriptName);

    using kite::LayerColor::init;
    // Reads the layout (".csb" in the binary form, anything else as JSON), hides it and the layer,
    // runs "scripts/<script>" and calls <script>. False when the layout cannot be read.
    virtual bool init(const std::string& jsonFile, const std::string& scriptName);
    // Calls <script>_close and takes the root layout off its parent, forgetting it. Not again
    // from inside the close function.
    virtual void clear();
    // Adds the layer and the visible root layout to parent and calls <script>_open; false without
    // effect when the panel already has a parent, or when parent may not take the panel or its
    // layout (a refusal, base/Refusal.h). A null parent attaches nothing.
    virtual bool open(kite::Node* parent);
    // Whether parent may take the panel and its layout, as open asks; otherwise a refusal, also of
    // a panel that already has a parent (open itself answers that with a plain false).
    bool mayOpenOn(const kite::Node* parent) const;
    // Nothing from inside the close function: the panel is leaving already.
    virtual void close();
    virtual void show();
    virtual void hide();
    virtual void enable();
    virtual void disable();
    virtual RuntimePanel* getRuntimePanel() const;
    virtual void doAction(EACT action, bool flag);

    void onExit() override;

    kite::ui::Widget* getRootLayout() const { return _rootLayout; }
    const std::string& getScriptName() const { return _scriptName; }

    void doCallInitScriptFunc();
    void doCallOpenScriptFunc();
    void doCallCloseScriptFunc();

    // Public: scripts may delete a panel (its Lua "delete"). Its mediators go with it.
    ~BasePanel() override;

protected:
    BasePanel() = default;

private:
    void callScript(const std::string& name);

    kite::ui::Widget* _rootLayout = nullptr; // held from init until clear
    // While the close function runs.
    bool _clearing = false;
    std::string _scriptName;
};
