#pragma once

#include "2d/MenuItem.h"

namespace kite {

// An item with a normal, a selected and a disabled look, each a child node.
class MenuItemSprite : public MenuItem
{
public:
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite);
    static MenuItemSprite* create(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                                  const ktMenuCallback& callback);

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const ktMenuCallback& callback);

    Node* getNormalImage() const { return _normalImage; }
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage; }
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage; }
    void setDisabledImage(Node* image);

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;
    // Child tags of the three looks.
    enum
    {
        NORMAL_TAG = 1,
        SELECTED_TAG = 2,
        DISABLED_TAG = 3
    };

protected:
    MenuItemSprite() = default;
    ~MenuItemSprite() override = default;

    // An image taken away from the item is forgotten with it, whichever way it left.
    void onChildDetached(Node* child) override;
    virtual void updateImagesVisibility();

    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;

private:
    // Puts image in place of old: adds it unless it already is a child, drops old unless another
    // look still uses it. False, with nothing changed, when the add is refused under call.
    bool replaceImage(Node* old, Node* image, int tag, const char* call);
};

} // namespace kite
