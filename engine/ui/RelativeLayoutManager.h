#pragma once

#include "base/Vector.h"
#include "ui/LayoutManager.h"
#include "ui/RelativeLayoutParameter.h"

namespace kite::ui {

class Widget;

// Places each element against the parent or against a named sibling; a sibling must be placed
// first, so the pass repeats once per element and a cycle is never placed.
class RelativeLayoutManager : public LayoutManager
{
public:
    static RelativeLayoutManager* create();

    void doLayout(LayoutProtocol* layout) override;

protected:
    RelativeLayoutManager() = default;

    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    // The collected widget whose relative name is this one's relative-to name, or null.
    Widget* findReference(Widget* widget);
    // The position of _widget by its align; false when its reference is not placed yet.
    bool positionAgainstReference(LayoutProtocol* layout);
    void applyMargin();

    int _pendingCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalX = 0.f;
    float _finalY = 0.f;
    RelativeLayoutParameter* _referenceParameter = nullptr;
};

} // namespace kite::ui
