#pragma once

#include "2d/Component.h"
#include "base/ObjectFactory.h"
#include "editor/InputDelegate.h"

namespace studio {

// A per-frame hook for a scene object: adding it schedules the owner's update, which runs the
// components' update each frame. Input comes through the InputDelegate switches.
class ComController : public kite::Component, public InputDelegate
{
public:
    ComController();
    static ComController* create();
    static kite::Ref* createInstance();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float delta) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;

    static kite::ObjectFactory::TInfo Type;

protected:
    ~ComController() override = default;
};

} // namespace studio
