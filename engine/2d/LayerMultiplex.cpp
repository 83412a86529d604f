/*
 * Shows one layer out of a list by making it the sole child taken from that list. The list holds
 * its own reference to each layer, so a hidden layer survives removal from the node and can be
 * shown again. _enabledLayer is the index of the shown slot, and the switch methods check the
 * target fully before they take the current layer away.
 */
#include "2d/LayerMultiplex.h"

#include <cstdio>
#include <new>

#include "2d/ChildChecks.h"
#include "runtime/Director.h"

namespace kite {

LayerMultiplex* LayerMultiplex::create()
{
    return ktCreate(new (std::nothrow) LayerMultiplex(), [&](LayerMultiplex* multiplex) { return multiplex->init(); });
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers)
{
    return ktCreate(new (std::nothrow) LayerMultiplex(),
                    [&](LayerMultiplex* multiplex) { return multiplex->initWithArray(layers); });
}

LayerMultiplex::~LayerMultiplex()
{
    // Balances the retain made when each layer was stored; slots emptied by switchToAndReleaseMe
    // are skipped.
    for (Layer* layer : _layers) {
        if (layer) {
            layer->cleanup();
            layer->release();
        }
    }
}

bool LayerMultiplex::init()
{
    setContentSize(Director::getInstance()->getWinSize());
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers)
{
    // Nothing to show from an empty list.
    if (layers.empty())
        return false;
    // Each layer is added when shown: one held elsewhere fails the multiplexer before it holds any.
    for (Layer* layer : layers)
        if (!acceptsChild(this, layer, "LayerMultiplex::initWithArray"))
            return false;
    setContentSize(Director::getInstance()->getWinSize());
    _layers.reserve(static_cast<size_t>(layers.size()));
    for (Layer* layer : layers) {
        layer->retain();
        _layers.push_back(layer);
    }
    _enabledLayer = 0;
    addChild(_layers[0]);
    return true;
}

// Stores the layer without showing it; switchTo brings it up by its index.
void LayerMultiplex::addLayer(Layer* layer)
{
    if (!layer)
        return;
    layer->retain();
    _layers.push_back(layer);
}

void LayerMultiplex::switchTo(int n)
{
    // An index outside the list, or an emptied slot, leaves the current layer showing.
    if (n < 0 || static_cast<size_t>(n) >= _layers.size() || !_layers[static_cast<size_t>(n)])
        return;
    // Refused before the shown layer goes; the shown one may come back.
    if (!keepsOrAcceptsChild(this, _layers[static_cast<size_t>(n)], "LayerMultiplex::switchTo"))
        return;
    // The list's reference keeps the layer alive through the removal. If n is the shown index, the
    // layer is removed with cleanup and then added again.
    if (Layer* current = _layers[_enabledLayer])
        removeChild(current, true);
    _enabledLayer = static_cast<unsigned int>(n);
    addChild(_layers[_enabledLayer]);
}

void LayerMultiplex::switchToAndReleaseMe(int n)
{
    // The shown index is refused as well, since its layer would be released and its slot emptied
    // just before being shown.
    if (n < 0 || static_cast<size_t>(n) >= _layers.size() || !_layers[static_cast<size_t>(n)] ||
        static_cast<unsigned int>(n) == _enabledLayer)
        return;
    if (!keepsOrAcceptsChild(this, _layers[static_cast<size_t>(n)], "LayerMultiplex::switchToAndReleaseMe"))
        return;
    if (Layer* current = _layers[_enabledLayer]) {
        removeChild(current, true);
        current->release();
        // The slot is nulled rather than erased so that other indices stay valid: leaving 0 for 2
        // in {A, B, C} gives {null, B, C}, and index 0 can no longer be chosen.
        _layers[_enabledLayer] = nullptr;
    }
    _enabledLayer = static_cast<unsigned int>(n);
    addChild(_layers[_enabledLayer]);
}

std::string LayerMultiplex::getDescription() const
{
    char buffer[80];
    std::snprintf(buffer, sizeof(buffer), "<LayerMultiplex | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_layers.size()));
    return buffer;
}

} // namespace kite
