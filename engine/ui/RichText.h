#pragma once

#include <string>
#include <vector>

#include "base/Vector.h"
#include "ui/RichElement.h"
#include "ui/RichElementCustomNode.h"
#include "ui/RichElementImage.h"
#include "ui/RichElementText.h"
#include "ui/Widget.h"

namespace kite::ui {

// Lays its elements out left to right in lines, wrapping at its width, or on one line that sets
// its size when it ignores its size. Rebuilds only when its elements or its size mode change.
class RichText : public Widget
{
public:
    RichText();
    static RichText* create();

    // An index outside 0 to the element count is refused with a log line; an element whose node
    // is this rich text or one of its ancestors is refused.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    void setVerticalSpace(float space) { _verticalSpace = space; }
    void formatText();

    void setAnchorPoint(const Vec2& anchor) override;
    void setParent(Node* parent) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    std::string getDescription() const override;
    bool init() override;

protected:
    ~RichText() override;

    void initRenderer() override;
    void adaptRenderers() override;

private:
    bool showsOwnAncestor(const RichElement& element) const;
    bool refuseOwnAncestor(const RichElement& element, const char* call) const;
    // Drops each element whose node has become this rich text's ancestor.
    void dropElementsShowingAncestors();
    // One pass of formatText.
    void layOut();
    void addNewLine();
    void pushToCurrentLine(Node* node);
    void handleTextRenderer(const RichElementText& element);
    void handleNodeRenderer(Node* node);
    void formatRenderers();

    bool _formatTextDirty = true;
    // A layout is running: a call of formatText from one of its handlers leaves the work to it.
    bool _formatting = false;
    Vector<RichElement*> _richElements;
    // Each line holds its nodes retained until the layout ends.
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth = 0.f;
    float _verticalSpace = 0.f;
    Node* _elementRenderersContainer = nullptr;
};

} // namespace kite::ui
