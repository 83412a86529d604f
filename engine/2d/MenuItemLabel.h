#pragma once

#include <string>

#include "2d/MenuItem.h"

namespace kite {

// An item showing a label node that zooms to 1.2 times its scale while pressed.
class MenuItemLabel : public MenuItem
{
public:
    static MenuItemLabel* create(Node* label);

    bool initWithLabel(Node* label, const ktMenuCallback& callback);

    // The label must speak the label protocol; another node keeps its text.
    void setString(const std::string& text);
    Node* getLabel() const { return _label; }
    void setLabel(Node* label);
    const Color3B& getDisabledColor() const { return _disabledColor; }
    void setDisabledColor(const Color3B& color) { _disabledColor = color; }

    void activate() override;
    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // The press zoom runs under this tag so presses never stack zooms.
    static const int ZOOM_ACTION_TAG;

protected:
    MenuItemLabel() = default;
    ~MenuItemLabel() override = default;

    // The label taken away from the item is forgotten with it, whichever way it left.
    void onChildDetached(Node* child) override;

    Node* _label = nullptr;
    float _restScale = 1.f;
    Color3B _colorBackup = Color3B::WHITE;
    Color3B _disabledColor = Color3B(126, 126, 126);
};

} // namespace kite
