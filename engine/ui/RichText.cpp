#include "ui/RichText.h"

#include <algorithm>
#include <new>

#include "2d/ChildChecks.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Log.h"
#include "base/Refusal.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "ui/Helper.h"

namespace kite::ui {

namespace {

Label* makeLabel(const std::string& text, const std::string& fontName, float fontSize)
{
    if (FileUtils::getInstance()->isFileExist(fontName))
        return Label::createWithTTF(text, fontName, fontSize);
    return Label::createWithSystemFont(text, fontName, fontSize);
}

void paint(Node* node, const RichElement& element)
{
    node->setColor(element.getColor());
    node->setOpacity(element.getOpacity());
}

// The image of an element, or null (logged) when its file gives none.
Sprite* makeImage(const RichElementImage& element)
{
    Sprite* image = Sprite::create(element.getFilePath());
    if (!image)
        log("RichText: image element skipped, no picture from \"%s\"", element.getFilePath().c_str());
    return image;
}

// Asked now, as the layout's add will ask, rather than at the layout, where the script would never
// hear of it.
bool refuseShownElsewhere(const RichElement& element, const Node* laidOut, const char* call)
{
    if (element.getType() != RichElement::Type::CUSTOM)
        return false;
    const Node* node = static_cast<const RichElementCustomNode&>(element).getCustomNode();
    return node && laidOut && !acceptsChild(laidOut, node, call);
}

// The node of a custom element, or null when the layout may not add it: given another parent since
// it was pushed, it is refused before it is painted or takes a place.
Node* nodeToLayOut(const RichElement& element, const Node* laidOut)
{
    if (refuseShownElsewhere(element, laidOut, "Node::addChild"))
        return nullptr;
    return static_cast<const RichElementCustomNode&>(element).getCustomNode();
}

// Adds a laid-out node at (x, y). Asked first: an enter handler of a node added before may have
// given this one another parent, and a refused add leaves it untouched.
bool place(Node* laidOut, Node* node, float x, float y)
{
    if (!acceptsChild(laidOut, node, "Node::addChild"))
        return false;
    node->setAnchorPoint(Vec2::ZERO);
    node->setPosition(x, y);
    laidOut->addChild(node, 1);
    return true;
}

// Takes the node of an element just removed out of the laid-out nodes at once, unless another
// element still shows it: another rich text may be given the node before this one lays out again.
void releaseNodeOf(const RichElement& element, const Vector<RichElement*>& elements, Node* laidOut)
{
    if (element.getType() != RichElement::Type::CUSTOM)
        return;
    Node* node = static_cast<const RichElementCustomNode&>(element).getCustomNode();
    if (!node || node->getParent() != laidOut)
        return;
    for (RichElement* other : elements) {
        if (other->getType() == RichElement::Type::CUSTOM &&
            static_cast<const RichElementCustomNode&>(*other).getCustomNode() == node)
            return;
    }
    laidOut->removeChild(node, true);
}

} // namespace

bool RichText::showsOwnAncestor(const RichElement& element) const
{
    if (element.getType() != RichElement::Type::CUSTOM)
        return false;
    const Node* shown = static_cast<const RichElementCustomNode&>(element).getCustomNode();
    if (!shown)
        return false;
    for (const Node* node = this; node; node = node->getParent()) {
        if (node == shown)
            return true;
    }
    return false;
}

bool RichText::refuseOwnAncestor(const RichElement& element, const char* call) const
{
    if (!showsOwnAncestor(element))
        return false;
    refuseCall(call, "the element's node holds this rich text; a rich text cannot show its own ancestor");
    return true;
}

void RichText::dropElementsShowingAncestors()
{
    for (ssize_t i = 0; i < _richElements.size();) {
        RichElement* element = _richElements.at(i);
        if (!showsOwnAncestor(*element)) {
            ++i;
            continue;
        }
        log("RichText: element %d dropped, its node now holds this rich text", static_cast<int>(i));
        // Let go at the frame's end: the node it holds may be all that holds the caller.
        element->retain();
        element->autorelease();
        _richElements.erase(i);
        _formatTextDirty = true;
    }
}

void RichText::setParent(Node* parent)
{
    Widget::setParent(parent);
    // Moved under the node of one of its elements: the element and the node would hold each
    // other for ever, even off the tree, where no layout comes to drop the element.
    if (parent)
        dropElementsShowingAncestors();
}

RichText::RichText() = default;

RichText::~RichText() = default;

RichText* RichText::create()
{
    return ktCreate(new (std::nothrow) RichText(), [](RichText* made) { return made->init(); });
}

bool RichText::init()
{
    return Widget::init();
}

void RichText::initRenderer()
{
    _elementRenderersContainer = Node::create();
    _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addRenderer(_elementRenderersContainer, 0, -1, "container of laid-out elements");
}

void RichText::insertElement(RichElement* element, int index)
{
    if (!element || index < 0 || index > static_cast<int>(_richElements.size())) {
        log("RichText: insertElement at %d refused, %d elements", index, static_cast<int>(_richElements.size()));
        return;
    }
    if (refuseOwnAncestor(*element, "RichText::insertElement") ||
        refuseShownElsewhere(*element, _elementRenderersContainer, "RichText::insertElement"))
        return;
    _richElements.insert(index, element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element)
{
    if (!element || refuseOwnAncestor(*element, "RichText::pushBackElement") ||
        refuseShownElsewhere(*element, _elementRenderersContainer, "RichText::pushBackElement"))
        return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index)
{
    if (index < 0 || index >= static_cast<int>(_richElements.size())) {
        log("RichText: removeElement at %d refused, %d elements", index, static_cast<int>(_richElements.size()));
        return;
    }
    // Held: the node's exit handler runs before this returns.
    RichElement* element = _richElements.at(index);
    element->retain();
    _richElements.erase(index);
    _formatTextDirty = true;
    releaseNodeOf(*element, _richElements, _elementRenderersContainer);
    element->release();
}

void RichText::removeElement(RichElement* element)
{
    _formatTextDirty = true;
    if (!element || !_richElements.contains(element))
        return;
    element->retain();
    _richElements.eraseObject(element);
    releaseNodeOf(*element, _richElements, _elementRenderersContainer);
    element->release();
}

void RichText::setAnchorPoint(const Vec2& anchor)
{
    Widget::setAnchorPoint(anchor);
    _elementRenderersContainer->setAnchorPoint(anchor);
}

void RichText::ignoreContentAdaptWithSize(bool ignore)
{
    if (_ignoreSize != ignore) {
        _formatTextDirty = true;
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

Size RichText::getVirtualRendererSize() const
{
    return _elementRenderersContainer->getContentSize();
}

std::string RichText::getDescription() const
{
    return "RichText";
}

void RichText::adaptRenderers()
{
    if (!_formatTextDirty || _formatting)
        return;
    // Laid out in the visit: a handler of a custom node may remove this rich text or a node above it,
    // whose visits are still running. They stay until the frame is drawn (what else goes leaves the
    // render queue with its commands).
    for (Node* node = this; node; node = node->getParent()) {
        node->retain();
        node->autorelease();
    }
    formatText();
}

void RichText::addNewLine()
{
    _leftSpaceWidth = _customSize.width;
    _elementRenders.emplace_back();
}

void RichText::pushToCurrentLine(Node* node)
{
    _elementRenders.back().pushBack(node);
}

void RichText::formatText()
{
    // Handlers of the custom nodes (their exit as the old layout goes, their enter as the new one comes)
    // may change the elements and ask for a layout: the running one sees the mark and lays everything
    // out again when it is done, so each element ends up placed once, by the last layout.
    if (!_formatTextDirty || _formatting)
        return;
    // A handler may also free this rich text.
    retain();
    _formatting = true;
    while (_formatTextDirty) {
        _formatTextDirty = false;
        layOut();
    }
    _formatting = false;
    release();
}

void RichText::layOut()
{
    dropElementsShowingAncestors();
    _elementRenderersContainer->removeAllChildren();
    _elementRenders.clear();
    addNewLine();
    if (_ignoreSize) {
        for (RichElement* element : _richElements) {
            Node* node = nullptr;
            switch (element->getType()) {
            case RichElement::Type::TEXT: {
                const auto& text = static_cast<const RichElementText&>(*element);
                node = makeLabel(text.getText(), text.getFontName(), text.getFontSize());
                break;
            }
            case RichElement::Type::IMAGE:
                node = makeImage(static_cast<const RichElementImage&>(*element));
                break;
            case RichElement::Type::CUSTOM:
                node = nodeToLayOut(*element, _elementRenderersContainer);
                break;
            }
            if (!node)
                continue;
            paint(node, *element);
            pushToCurrentLine(node);
        }
    } else {
        for (RichElement* element : _richElements) {
            switch (element->getType()) {
            case RichElement::Type::TEXT:
                handleTextRenderer(static_cast<const RichElementText&>(*element));
                break;
            case RichElement::Type::IMAGE:
                if (Sprite* image = makeImage(static_cast<const RichElementImage&>(*element)))
                    handleNodeRenderer(image);
                break;
            case RichElement::Type::CUSTOM:
                if (Node* node = nodeToLayOut(*element, _elementRenderersContainer))
                    handleNodeRenderer(node);
                break;
            }
        }
    }
    formatRenderers();
}

void RichText::handleTextRenderer(const RichElementText& element)
{
    const std::string& fontName = element.getFontName();
    const float fontSize = element.getFontSize();
    std::string text = element.getText();
    // A loop rather than recursion: a long run in a narrow widget makes many lines.
    while (true) {
        Label* whole = makeLabel(text, fontName, fontSize);
        if (!whole)
            return;
        const float width = whole->getContentSize().width;
        _leftSpaceWidth -= width;
        if (_leftSpaceWidth >= 0.f) {
            paint(whole, element);
            pushToCurrentLine(whole);
            return;
        }
        const int count = StringUtils::getCharacterCountInUTF8String(text);
        const bool lineEmpty = _elementRenders.back().empty();
        if (count <= 0) {
            // Not countable as UTF-8, so not cut: it goes whole onto a line of its own.
            if (!lineEmpty) {
                addNewLine();
                _leftSpaceWidth -= width;
            }
            paint(whole, element);
            pushToCurrentLine(whole);
            return;
        }
        const float overstep = -_leftSpaceWidth / width;
        int fit = std::max(0, static_cast<int>(static_cast<float>(count) * (1.f - overstep)));
        // A first character wider than an empty line still takes that line: each line places
        // at least one character, so the run always ends.
        if (fit == 0 && lineEmpty)
            fit = 1;
        if (fit > 0) {
            Label* head = makeLabel(Helper::getSubStringOfUTF8String(text, 0, static_cast<std::string::size_type>(fit)),
                                    fontName, fontSize);
            if (head) {
                paint(head, element);
                pushToCurrentLine(head);
            }
        }
        if (fit >= count)
            return;
        text = Helper::getSubStringOfUTF8String(text, static_cast<std::string::size_type>(fit),
                                                static_cast<std::string::size_type>(count - fit));
        addNewLine();
    }
}

void RichText::handleNodeRenderer(Node* node)
{
    const float width = node->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth >= 0.f) {
        pushToCurrentLine(node);
        return;
    }
    addNewLine();
    pushToCurrentLine(node);
    _leftSpaceWidth -= width;
}

void RichText::formatRenderers()
{
    if (_ignoreSize) {
        float width = 0.f;
        float height = 0.f;
        for (Node* node : _elementRenders.front()) {
            if (!place(_elementRenderersContainer, node, width, 0.f))
                continue;
            const Size size = node->getContentSize();
            width += size.width;
            height = std::max(height, size.height);
        }
        _elementRenderersContainer->setContentSize(Size(width, height));
    } else {
        float y = _customSize.height;
        for (const Vector<Node*>& line : _elementRenders) {
            float lineHeight = 0.f;
            for (Node* node : line)
                lineHeight = std::max(lineHeight, node->getContentSize().height);
            y -= lineHeight + _verticalSpace;
            float x = 0.f;
            for (Node* node : line) {
                if (place(_elementRenderersContainer, node, x, y))
                    x += node->getContentSize().width;
            }
        }
        _elementRenderersContainer->setContentSize(_contentSize);
    }
    _elementRenders.clear();

    const Size size = _ignoreSize ? _elementRenderersContainer->getContentSize() : _customSize;
    updateContentSizeWithTextureSize(size);
    _elementRenderersContainer->setPosition(_contentSize.width / 2.f, _contentSize.height / 2.f);
}

} // namespace kite::ui
