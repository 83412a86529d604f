#pragma once

#include <string>

#include "game/BasePanel.h"

class BroadcastProxy;

namespace kite::ui {
class Text;
} // namespace kite::ui

// The scrolling broadcast bar ("gameUI/ui/broadcast.json", script "broadcast_panel"): the queued
// broadcasts scroll one after another across the text "broadcast_content", whose text the script
// sets in "broadcast_panel_show_broad".
class Broadcast : public BasePanel
{
public:
    static RuntimePanel classBroadcast;
    // Autoreleased; null when the layout cannot be read or has no text "broadcast_content".
    static BasePanel* create(const std::string& jsonFile, const std::string& scriptName);

    ~Broadcast() override;

    // The base load, then the text "broadcast_content" emptied and the layout switched off; false,
    // with a log line, when the layout has no such text.
    bool init(const std::string& jsonFile, const std::string& scriptName) override;
    void clear() override;
    // The base open, then the next broadcast at once.
    bool open(kite::Node* parent) override;
    void show() override;
    // A scroll that runs goes on; the next starts at the next frame.
    void hide() override;
    RuntimePanel* getRuntimePanel() const override;
    void onEnter() override;
    void onExit() override;
    // Starts the next broadcast when none scrolls and one is queued.
    void update(float dt) override;

    // Takes the next broadcast (if any) to the script and scrolls the text from x 640 to minus its
    // width over five seconds.
    void onShowBroadcast();

    // Not owned: the facade's. Without one the queue counts as empty.
    void setBroadcastProxy(BroadcastProxy* proxy) { _proxy = proxy; }
    BroadcastProxy* getBroadcastProxy() const { return _proxy; }
    bool isShowing() const { return _showing; }
    kite::ui::Text* getContentLabel() const { return _label; }

private:
    Broadcast() = default;

    bool hasQueued() const;
    void scroll();

    kite::ui::Text* _label = nullptr;
    BroadcastProxy* _proxy = nullptr;
    bool _showing = false;
};
