#pragma once

#include <vector>

#include "2d/Layer.h"
#include "base/Vector.h"

namespace kite {

// Holds several layers, of which one at a time is its child.
class LayerMultiplex : public Layer
{
public:
    static LayerMultiplex* create();
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);

    LayerMultiplex() = default;
    ~LayerMultiplex() override;

    bool init() override;
    bool initWithArray(const Vector<Layer*>& layers);

    void addLayer(Layer* layer);
    void switchTo(int n);
    void switchToAndReleaseMe(int n);

    std::string getDescription() const override;
    // Retained layers; a slot emptied by switchToAndReleaseMe holds null.
    const std::vector<Layer*>& getLayers() const { return _layers; }
    unsigned int getCurrentLayerIndex() const { return _enabledLayer; }

private:
    unsigned int _enabledLayer = 0;
    std::vector<Layer*> _layers;
};

} // namespace kite
