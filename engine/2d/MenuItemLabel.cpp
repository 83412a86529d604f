#include "2d/MenuItemLabel.h"

#include <new>

#include "2d/ActionProperty.h"
#include "2d/ChildChecks.h"
#include "2d/LabelProtocol.h"

namespace kite {

const int MenuItemLabel::ZOOM_ACTION_TAG = static_cast<int>(0xc0c05002u);

namespace {

constexpr float kZoomFactor = 1.2f;
constexpr float kZoomDuration = 0.1f;

} // namespace

MenuItemLabel* MenuItemLabel::create(Node* label)
{
    return ktCreate(new (std::nothrow) MenuItemLabel(),
                    [&](MenuItemLabel* item) { return item->initWithLabel(label, ktMenuCallback()); });
}

bool MenuItemLabel::initWithLabel(Node* label, const ktMenuCallback& callback)
{
    // A label held elsewhere fails the item: it would name a node it does not hold.
    if (label && !acceptsChild(this, label, "MenuItemLabel::initWithLabel"))
        return false;
    initWithCallback(callback);
    _restScale = 1.f;
    _colorBackup = Color3B::WHITE;
    _disabledColor = Color3B(126, 126, 126);
    setLabel(label);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemLabel::setLabel(Node* label)
{
    // Refused before anything changes: the old label stays.
    if (label && !keepsOrAcceptsChild(this, label, "MenuItemLabel::setLabel"))
        return;
    if (label) {
        label->setAnchorPoint(Vec2::ZERO);
        setContentSize(label->getContentSize());
        // Given the label it already holds: it stays a child, once.
        if (label->getParent() != this)
            addChild(label);
    }
    if (_label && _label != label)
        removeChild(_label, true);
    // A label that a handler took out again on the way is no label.
    _label = label && label->getParent() == this ? label : nullptr;
}

void MenuItemLabel::onChildDetached(Node* child)
{
    MenuItem::onChildDetached(child);
    if (child == _label)
        _label = nullptr;
}

void MenuItemLabel::setString(const std::string& text)
{
    auto* protocol = dynamic_cast<LabelProtocol*>(_label);
    if (!protocol)
        return;
    protocol->setString(text);
    setContentSize(_label->getContentSize());
}

void MenuItemLabel::selected()
{
    if (!_enabled)
        return;
    MenuItem::selected();
    if (Action* zoom = getActionByTag(ZOOM_ACTION_TAG))
        stopAction(zoom); // still shrinking back: keep the rest scale it had
    else
        _restScale = getScale();
    Action* zoom = ScaleTo::create(kZoomDuration, _restScale * kZoomFactor);
    zoom->setTag(ZOOM_ACTION_TAG);
    runAction(zoom);
}

void MenuItemLabel::unselected()
{
    if (!_enabled)
        return;
    MenuItem::unselected();
    stopActionByTag(ZOOM_ACTION_TAG);
    Action* zoom = ScaleTo::create(kZoomDuration, _restScale);
    zoom->setTag(ZOOM_ACTION_TAG);
    runAction(zoom);
}

void MenuItemLabel::activate()
{
    if (!_enabled)
        return;
    stopAllActions();
    setScale(_restScale);
    MenuItem::activate();
}

void MenuItemLabel::setEnabled(bool enabled)
{
    if (_enabled != enabled) {
        if (!enabled) {
            _colorBackup = getColor();
            setColor(_disabledColor);
        } else {
            setColor(_colorBackup);
        }
    }
    MenuItem::setEnabled(enabled);
}

} // namespace kite
