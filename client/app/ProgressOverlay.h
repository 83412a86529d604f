#pragma once

#include <string>

#include "2d/Node.h"

namespace kite {
class Label;
class LayerColor;
class Sprite;
} // namespace kite

// The modal progress view of the channel login, drawn by the engine over every scene (as the
// director's notification node): a dimmed screen with a box holding an image, a label and a
// detail text.
class ProgressOverlay : public kite::Node
{
public:
    static ProgressOverlay* create();

    bool init() override;

    // Fills the box and puts the overlay over the screen. image may be empty or missing.
    void show(const std::string& label, const std::string& detail, const std::string& image);
    // Takes the overlay off the screen.
    void dismiss();
    bool isShown() const;

    const std::string& getLabelText() const { return _labelText; }
    const std::string& getDetailText() const { return _detailText; }

    static constexpr float kBoxWidth = 240.0f;
    static constexpr float kBoxHeight = 120.0f;

private:
    ProgressOverlay() = default;

    kite::LayerColor* _dim = nullptr;
    kite::LayerColor* _box = nullptr;
    kite::Label* _label = nullptr;
    kite::Label* _detail = nullptr;
    kite::Sprite* _image = nullptr;
    std::string _labelText;
    std::string _detailText;
};
