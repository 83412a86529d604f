#pragma once

#include <string>
#include <vector>

#include "base/Vector.h"
#include "ui/Widget.h"

namespace kite::ui {

// One piece of a rich text: a text run, an image or any node, with its colour and opacity.
class RichElement : public Ref
{
public:
    enum class Type
    {
        TEXT = 0,
        IMAGE = 1,
        CUSTOM = 2
    };

    RichElement() = default;
    ~RichElement() override = default;

    bool init(int tag, const Color3B& color, uint8_t opacity);

    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color;
    uint8_t _opacity = 255;
};

class RichElementText : public RichElement
{
public:
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);

    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

protected:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0.f;
};

class RichElementImage : public RichElement
{
public:
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    const std::string& getFilePath() const { return _filePath; }

protected:
    std::string _filePath;
};

class RichElementCustomNode : public RichElement
{
public:
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    ~RichElementCustomNode() override;

    Node* getCustomNode() const { return _customNode; }

protected:
    Node* _customNode = nullptr;
};

// Lays its elements out left to right in lines, wrapping at its width, or on one line that sets
// its size when it ignores its size. Rebuilds only when its elements or its size mode change.
class RichText : public Widget
{
public:
    static RichText* create();

    // An index outside 0 to the element count is refused with a log line.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    void removeElement(int index);
    void removeElement(RichElement* element);
    void setVerticalSpace(float space) { _verticalSpace = space; }
    void formatText();

    void setAnchorPoint(const Vec2& anchor) override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override;
    std::string getDescription() const override;
    bool init() override;

protected:
    RichText();
    ~RichText() override;

    void initRenderer() override;
    void adaptRenderers() override;

private:
    void addNewLine();
    void pushToCurrentLine(Node* node);
    void handleTextRenderer(const RichElementText& element);
    void handleNodeRenderer(Node* node);
    void formatRenderers();

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    // Each line holds its nodes retained until the layout ends.
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth = 0.f;
    float _verticalSpace = 0.f;
    Node* _elementRenderersContainer = nullptr;
};

} // namespace kite::ui
