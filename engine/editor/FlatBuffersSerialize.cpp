/*
 * Converts an editor project file from XML into a FlatBuffers buffer held in memory.
 * createFlatBuffersWithXMLFileForSimulator finds the content element, then builds the timeline
 * through createNodeAction, the node tree through createNodeTreeForSimulator and the list of named
 * animations, and joins them under one root table. The create methods write into the shared
 * builder and return offsets that mean something in that builder alone, so a builder has to be in
 * place before they are called. FlatBuffers cannot start a table, string or vector while another
 * table is open, so parts are written before the table that refers to them.
 */
#include "editor/FlatBuffersSerialize.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor/ComAudioReader.h"
#include "editor/NodeOptions_generated.h"
#include "editor/NodeReader.h"
#include "editor/NodeReaderProtocol.h"
#include "editor/NodeTree_generated.h"
#include "platform/FileUtils.h"

namespace nt = kite::nodetree;
using tinyxml2::XMLElement;

namespace studio {

namespace {

// Numbers of the project file read as the editor writes them: unparsable text reads 0.
int intAttribute(const XMLElement* element, const char* name, int fallback)
{
    const char* text = element->Attribute(name);
    return text ? std::atoi(text) : fallback;
}

float floatAttribute(const XMLElement* element, const char* name, float fallback)
{
    const char* text = element->Attribute(name);
    return text ? static_cast<float>(std::atof(text)) : fallback;
}

// Only the exact text "True" is true.
bool boolAttribute(const XMLElement* element, const char* name, bool fallback)
{
    const char* text = element->Attribute(name);
    return text ? std::strcmp(text, "True") == 0 : fallback;
}

// A missing attribute and an empty one both read as empty text.
std::string textAttribute(const XMLElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? text : "";
}

// Every frame's index and tween flag, and the easing of its first child element whatever that is.
struct FrameCommon
{
    int frameIndex;
    bool tween;
    // Null when the frame has no child element at all.
    flatbuffers::Offset<nt::EasingData> easing;
};

} // namespace

FlatBuffersSerialize* FlatBuffersSerialize::getInstance()
{
    // Lives for the rest of the process.
    static FlatBuffersSerialize* instance = new FlatBuffersSerialize();
    return instance;
}

// Destroys the buffer together with all offsets into it. A second call does nothing, and the
// create methods cannot be used again until a builder is set.
void FlatBuffersSerialize::deleteFlatBufferBuilder()
{
    if (!builder)
        return;
    builder->Clear();
    builder.reset();
}

// Type 1 makes createTextureFrame list the plist among the textures. "MarkedSubImage" is type 0 in
// the simulator and 1 otherwise; text not named here, including empty text, is type 1.
int FlatBuffersSerialize::getResourceType(const std::string& text) const
{
    if (text == "Normal" || text == "Default")
        return 0;
    if (text == "MarkedSubImage")
        return isSimulator ? 0 : 1;
    return 1;
}

// Maps editor names to the names the readers are registered under: "Panel" becomes "Layout", so
// createNodeTreeForSimulator asks the factory for "LayoutReader". Other names pass through
// unchanged.
std::string FlatBuffersSerialize::getGUIClassName(const std::string& name)
{
    if (name == "Panel")
        return "Layout";
    if (name == "TextArea" || name == "Label")
        return "Text";
    if (name == "TextButton")
        return "Button";
    if (name == "LabelAtlas")
        return "TextAtlas";
    if (name == "LabelBMFont")
        return "TextBMFont";
    return name;
}

// Returns a finished builder that the caller owns, or null when the file is empty, is not
// well-formed XML or has no content element. Those failures return before the shared builder and
// texture list are touched.
std::unique_ptr<flatbuffers::FlatBufferBuilder>
FlatBuffersSerialize::createFlatBuffersWithXMLFileForSimulator(const std::string& fileName)
{
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::string content = files->getStringFromFile(files->fullPathForFilename(fileName));
    // The first argument turns entities such as &amp; into characters, and PRESERVE_WHITESPACE
    // keeps the spaces in text as written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (content.empty() || document.Parse(content.c_str(), content.size()) != tinyxml2::XML_SUCCESS)
        return nullptr;
    const XMLElement* root = document.RootElement();
    if (!root)
        return nullptr;

    // This object lives on between conversions, so the version of an earlier file is cleared for a
    // file that names none.
    projectVersion.clear();
    const XMLElement* body = nullptr;
    // The walk goes down into the first child when there is one and otherwise on to the next
    // sibling, and it never climbs back. A "Content" element that has attributes is therefore
    // entered, and a bare "Content" inside it is the one taken. An element with children hides its
    // own later siblings, so a "PropertyGroup" before the content must have no child elements.
    for (const XMLElement* element = root->FirstChildElement(); element;) {
        if (std::strcmp(element->Name(), "PropertyGroup") == 0) {
            if (const char* version = element->Attribute("Version"))
                projectVersion = version;
        } else if (std::strcmp(element->Name(), "Content") == 0 && !element->FirstAttribute()) {
            body = element;
            break;
        }
        const XMLElement* child = element->FirstChildElement();
        element = child ? child : element->NextSiblingElement();
    }
    if (!body)
        return nullptr;

    // This conversion owns its builder and its sheet list from here to the end; whatever another
    // conversion had in them is put back afterwards.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> outerBuilder = std::move(builder);
    // Moving the unique_ptr changes its holder, not the builder's address, so references such as
    // fbb in a caller stay valid while another conversion runs.
    std::vector<flatbuffers::Offset<flatbuffers::String>> outerTextures;
    outerTextures.swap(textureList);
    // 1024 is the starting size in bytes; the builder grows by itself when more is needed.
    builder = std::make_unique<flatbuffers::FlatBufferBuilder>(1024);

    // Both offsets start as null. The tree gets a substitute below if it stays so, while a null
    // action is simply left out of the root table.
    flatbuffers::Offset<nt::NodeTree> nodeTree;
    flatbuffers::Offset<nt::NodeAction> action;
    std::vector<flatbuffers::Offset<nt::AnimationInfo>> animations;
    // The sections may come in any order, since each leaves just an offset to be joined at the
    // end. If "Animation" or "ObjectData" is repeated, the last one is used.
    for (const XMLElement* element = body->FirstChildElement(); element; element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), "Animation") == 0) {
            action = createNodeAction(element);
        } else if (std::strcmp(element->Name(), "ObjectData") == 0) {
            // The top element is treated as a plain node whatever its own type attribute says; its
            // class becomes "Node".
            nodeTree = createNodeTreeForSimulator(element, "NodeObjectData");
        } else if (std::strcmp(element->Name(), "AnimationList") == 0) {
            for (const XMLElement* info = element->FirstChildElement(); info; info = info->NextSiblingElement())
                animations.push_back(createAnimationInfo(info));
        }
    }
    flatbuffers::FlatBufferBuilder& fbb = *builder;
    if (nodeTree.IsNull()) {
        // The tree is required: a body without one gets a root that no reader builds, so the tree
        // loads as null while the timeline still reads.
        const auto options = nt::CreateOptions(fbb, fbb.EndTable(fbb.StartTable()));
        nodeTree = nt::CreateNodeTree(fbb, fbb.CreateString(""),
                                      fbb.CreateVector(std::vector<flatbuffers::Offset<nt::NodeTree>>()), options,
                                      fbb.CreateString(""));
    }
    // Strings and vectors are written out here, because the root table must not be open while they
    // are made.
    const auto version = fbb.CreateString(projectVersion);
    const auto textures = fbb.CreateVector(textureList);
    const auto texturesPng = fbb.CreateVector(texturePngList);
    const auto animationList = fbb.CreateVector(animations);
    fbb.Finish(nt::CreateStudioParseBinary(fbb, version, textures, texturesPng, nodeTree, action, animationList));

    // The offsets gathered in this conversion belong to its own buffer and would point at
    // unrelated bytes in another, so none of them stays in the lists.
    textureList = std::move(outerTextures);
    texturePngList.clear();
    // The finished builder is moved out before the outer one comes back; in the other order the
    // assignment would destroy it.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> finished = std::move(builder);
    builder = std::move(outerBuilder);
    return finished;
}

// Writes one node and, by recursion, all nodes below it, children before their parent. classType
// is the editor's type name, and its part before "ObjectData" picks the reader: "PanelObjectData"
// gives the class "Panel" and the reader "LayoutReader". The tree stores "Panel", not the mapped
// name.
flatbuffers::Offset<nt::NodeTree> FlatBuffersSerialize::createNodeTreeForSimulator(const XMLElement* objectData,
                                                                                   const std::string& classType)
{
    flatbuffers::FlatBufferBuilder& fbb = *builder;
    const size_t suffix = classType.find("ObjectData");
    const std::string classname = suffix == std::string::npos ? classType : classType.substr(0, suffix);

    flatbuffers::Offset<flatbuffers::Table> data;
    if (classname == "ProjectNode") {
        // The options field is declared with a single table type, so offsets of the different
        // option tables are carried under a general type. Just the C++ type changes; the number in
        // o stays the same.
        data = flatbuffers::Offset<flatbuffers::Table>(createProjectNodeOptionsForSimulator(objectData).o);
    } else if (classname == "SimpleAudio") {
        data = ComAudioReader::getInstance()->createOptionsWithFlatBuffers(objectData, &fbb);
    } else {
        const std::string readerName = getGUIClassName(classname) + "Reader";
        kite::Ref* object = kite::ObjectFactory::getInstance()->createObject(readerName);
        // dynamic_cast gives null both for a null object and for one that is not a reader, so
        // either case falls through to the empty table below.
        if (auto* reader = dynamic_cast<NodeReaderProtocol*>(object))
            data = reader->createOptionsWithFlatBuffers(objectData, &fbb);
    }
    if (data.IsNull()) {
        // Options need a table: a class without a reader gets an empty one, and no reader will
        // build it at load time.
        data = flatbuffers::Offset<flatbuffers::Table>(fbb.EndTable(fbb.StartTable()));
    }
    const auto options = nt::CreateOptions(fbb, flatbuffers::Offset<nt::OptionsData>(data.o));

    std::vector<flatbuffers::Offset<nt::NodeTree>> children;
    if (const XMLElement* list = objectData->FirstChildElement("Children")) {
        for (const XMLElement* child = list->FirstChildElement(); child; child = child->NextSiblingElement()) {
            const char* ctype = child->Attribute("ctype");
            // A child without a type attribute becomes a plain node. The recursive call has
            // finished all its tables when it returns, so nothing is left open in between.
            children.push_back(createNodeTreeForSimulator(child, ctype ? ctype : "NodeObjectData"));
        }
    }
    // Made after the loop, as a vector can hold only offsets of tables that are already written.
    const auto childVector = fbb.CreateVector(children);
    const auto customClassName = fbb.CreateString(textAttribute(objectData, "CustomClassName"));
    return nt::CreateNodeTree(fbb, fbb.CreateString(classname), childVector, options, customClassName);
}

// Describes a node that stands for another project file: the common node options, the path of that
// file and the speed of its inner animation.
flatbuffers::Offset<nt::ProjectNodeOptions>
FlatBuffersSerialize::createProjectNodeOptionsForSimulator(const XMLElement* objectData)
{
    flatbuffers::FlatBufferBuilder& fbb = *builder;
    // The reader returns a general table offset; it is retyped because the field expects widget
    // options.
    const auto nodeOptions = flatbuffers::Offset<nt::WidgetOptions>(
        NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, &fbb).o);
    std::string fileName;
    // With several "FileData" elements the last one counts, even when it has no "Path" and so
    // leaves the name empty.
    for (const XMLElement* child = objectData->FirstChildElement("FileData"); child;
         child = child->NextSiblingElement("FileData"))
        fileName = textAttribute(child, "Path");
    const auto fileNameString = fbb.CreateString(fileName);
    return nt::CreateProjectNodeOptions(fbb, nodeOptions, fileNameString,
                                        floatAttribute(objectData, "InnerActionSpeed", 1.0f));
}

// Each child element of the animation is taken as one track, whatever its name. Missing attributes
// give a duration of 0, a speed of 0 and an empty active name.
flatbuffers::Offset<nt::NodeAction> FlatBuffersSerialize::createNodeAction(const XMLElement* animation)
{
    flatbuffers::FlatBufferBuilder& fbb = *builder;
    std::vector<flatbuffers::Offset<nt::TimeLine>> timelines;
    for (const XMLElement* track = animation->FirstChildElement(); track; track = track->NextSiblingElement())
        timelines.push_back(createTimeLine(track));
    const auto timelineVector = fbb.CreateVector(timelines);
    const auto activeName = fbb.CreateString(textAttribute(animation, "ActivedAnimationName"));
    return nt::CreateNodeAction(fbb, intAttribute(animation, "Duration", 0), floatAttribute(animation, "Speed", 0.0f),
                                timelineVector, activeName);
}

// The start and end index are copied as given, with no check of their order or against the
// duration.
flatbuffers::Offset<nt::AnimationInfo> FlatBuffersSerialize::createAnimationInfo(const XMLElement* info)
{
    flatbuffers::FlatBufferBuilder& fbb = *builder;
    const auto name = fbb.CreateString(textAttribute(info, "Name"));
    return nt::CreateAnimationInfo(fbb, name, intAttribute(info, "StartIndex", 0), intAttribute(info, "EndIndex", 0));
}

// Writes one track. The property name decides which kind of frame its elements hold, and a Frame
// is a wrapper with one field per kind: the position of the argument to CreateFrame picks the
// field and the zeros before it are null offsets. A point frame is the first, a scale frame the
// second, a bool frame the seventh and an inner action frame the eighth. A property not listed
// still gives a track, with its name and no frames.
flatbuffers::Offset<nt::TimeLine> FlatBuffersSerialize::createTimeLine(const XMLElement* track)
{
    flatbuffers::FlatBufferBuilder& fbb = *builder;
    const std::string property = textAttribute(track, "Property");
    std::vector<flatbuffers::Offset<nt::Frame>> frames;
    for (const XMLElement* element = track->FirstChildElement(); element; element = element->NextSiblingElement()) {
        // Each frame table is finished before its Frame starts: tables must not nest while built.
        if (property == "VisibleForFrame") {
            const auto frame = createBoolFrame(element);
            frames.push_back(nt::CreateFrame(fbb, 0, 0, 0, 0, 0, 0, frame));
        } else if (property == "Position") {
            const auto frame = createPointFrame(element);
            frames.push_back(nt::CreateFrame(fbb, frame));
        } else if (property == "Scale" || property == "RotationSkew" || property == "AnchorPoint") {
            // All three are stored as an X and Y pair, so they share one frame type; the track's
            // property name tells them apart.
            const auto frame = createScaleFrame(element);
            frames.push_back(nt::CreateFrame(fbb, 0, frame));
        } else if (property == "CColor") {
            const auto frame = createColorFrame(element);
            frames.push_back(nt::CreateFrame(fbb, 0, 0, frame));
        } else if (property == "FileData") {
            const auto frame = createTextureFrame(element);
            frames.push_back(nt::CreateFrame(fbb, 0, 0, 0, frame));
        } else if (property == "FrameEvent") {
            const auto frame = createEventFrame(element);
            frames.push_back(nt::CreateFrame(fbb, 0, 0, 0, 0, frame));
        } else if (property == "Alpha" || property == "ZOrder") {
            // The frame does not say which of the two properties it holds; that too is left to the
            // track's name.
            const auto frame = createIntFrame(element);
            frames.push_back(nt::CreateFrame(fbb, 0, 0, 0, 0, 0, frame));
        } else if (property == "ActionValue") {
            const auto frame = createInnerActionFrame(element);
            frames.push_back(nt::CreateFrame(fbb, 0, 0, 0, 0, 0, 0, 0, frame));
        }
    }
    const auto propertyString = fbb.CreateString(property);
    const auto frameVector = fbb.CreateVector(frames);
    return nt::CreateTimeLine(fbb, propertyString, intAttribute(track, "ActionTag", 0), frameVector);
}

namespace {

// Writes the easing table into the builder as well as reading attributes, so it has to run before
// the frame's own table is started. The frame methods below call it first for that reason. A frame
// without a "Tween" attribute is tweened.
FrameCommon readFrameCommon(FlatBuffersSerialize* serialize, const XMLElement* frame)
{
    return {intAttribute(frame, "FrameIndex", 0), boolAttribute(frame, "Tween", true),
            serialize->createEasingData(frame->FirstChildElement())};
}

} // namespace

// A missing "Value" means true; text other than "True" means false.
flatbuffers::Offset<nt::BoolFrame> FlatBuffersSerialize::createBoolFrame(const XMLElement* frame)
{
    const FrameCommon common = readFrameCommon(this, frame);
    return nt::CreateBoolFrame(*builder, common.frameIndex, common.tween, boolAttribute(frame, "Value", true),
                               common.easing);
}

flatbuffers::Offset<nt::PointFrame> FlatBuffersSerialize::createPointFrame(const XMLElement* frame)
{
    const FrameCommon common = readFrameCommon(this, frame);
    // Position is a FlatBuffers struct, stored inside the frame table itself, so the address of a
    // local is enough: its contents are copied during the call.
    const nt::Position position(floatAttribute(frame, "X", 0.0f), floatAttribute(frame, "Y", 0.0f));
    return nt::CreatePointFrame(*builder, common.frameIndex, common.tween, &position, common.easing);
}

flatbuffers::Offset<nt::ScaleFrame> FlatBuffersSerialize::createScaleFrame(const XMLElement* frame)
{
    const FrameCommon common = readFrameCommon(this, frame);
    // A missing axis reads 0 for scale, skew and anchor alike, not 1.
    const nt::Scale scale(floatAttribute(frame, "X", 0.0f), floatAttribute(frame, "Y", 0.0f));
    return nt::CreateScaleFrame(*builder, common.frameIndex, common.tween, &scale, common.easing);
}

flatbuffers::Offset<nt::ColorFrame> FlatBuffersSerialize::createColorFrame(const XMLElement* frame)
{
    const FrameCommon common = readFrameCommon(this, frame);
    int r = 0;
    int g = 0;
    int b = 0;
    // Goes over all children and lets each one replace just the components it names, so an easing
    // element without "R", "G" or "B" leaves the colour as it was.
    for (const XMLElement* element = frame->FirstChildElement(); element; element = element->NextSiblingElement()) {
        r = intAttribute(element, "R", r);
        g = intAttribute(element, "G", g);
        b = intAttribute(element, "B", b);
    }
    // The first component is fixed at 255, as the element's own alpha is not read here. The mask
    // keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
    const nt::Color color(255, static_cast<uint8_t>(r & 0xff), static_cast<uint8_t>(g & 0xff),
                          static_cast<uint8_t>(b & 0xff));
    return nt::CreateColorFrame(*builder, common.frameIndex, common.tween, &color, common.easing);
}

flatbuffers::Offset<nt::TextureFrame> FlatBuffersSerialize::createTextureFrame(const XMLElement* frame)
{
    flatbuffers::FlatBufferBuilder& fbb = *builder;
    const FrameCommon common = readFrameCommon(this, frame);
    std::string path;
    std::string plist;
    int resourceType = 0;
    // Path, type and plist may come from different children: a value found in one stays until a
    // later one replaces it.
    for (const XMLElement* element = frame->FirstChildElement(); element; element = element->NextSiblingElement()) {
        if (const char* text = element->Attribute("Path"))
            path = text;
        if (const char* text = element->Attribute("Type"))
            resourceType = getResourceType(text);
        if (const char* text = element->Attribute("Plist"))
            plist = text;
        // Tested once per child with the values carried so far, so the same plist can enter the
        // list more than once. The string is written here, while no table is open.
        if (resourceType == 1)
            textureList.push_back(fbb.CreateString(plist));
    }
    const auto pathString = fbb.CreateString(path);
    const auto plistString = fbb.CreateString(plist);
    // The resource is a table of its own and has to be complete before the texture frame that
    // refers to it begins.
    const auto resource = nt::CreateResourceData(fbb, pathString, plistString, resourceType);
    return nt::CreateTextureFrame(fbb, common.frameIndex, common.tween, resource, common.easing);
}

flatbuffers::Offset<nt::EventFrame> FlatBuffersSerialize::createEventFrame(const XMLElement* frame)
{
    const FrameCommon common = readFrameCommon(this, frame);
    // The string goes in after the easing and before the frame table, as neither may be written
    // while that table is open.
    const auto value = builder->CreateString(textAttribute(frame, "Value"));
    return nt::CreateEventFrame(*builder, common.frameIndex, common.tween, value, common.easing);
}

flatbuffers::Offset<nt::IntFrame> FlatBuffersSerialize::createIntFrame(const XMLElement* frame)
{
    const FrameCommon common = readFrameCommon(this, frame);
    return nt::CreateIntFrame(*builder, common.frameIndex, common.tween, intAttribute(frame, "Value", 0),
                              common.easing);
}

flatbuffers::Offset<nt::InnerActionFrame> FlatBuffersSerialize::createInnerActionFrame(const XMLElement* frame)
{
    const FrameCommon common = readFrameCommon(this, frame);
    // Unknown or missing text keeps 0, the same value as "LoopAction".
    int innerActionType = 0;
    const std::string type = textAttribute(frame, "InnerActionType");
    if (type == "LoopAction")
        innerActionType = 0;
    else if (type == "NoLoopAction")
        innerActionType = 1;
    else if (type == "SingleFrame")
        innerActionType = 2;
    // The editor spells the attribute this way.
    const auto animationName = builder->CreateString(textAttribute(frame, "CurrentAniamtionName"));
    // The frame index is written for all three action types, 0 when the attribute is missing.
    return nt::CreateInnerActionFrame(*builder, common.frameIndex, common.tween, innerActionType, animationName,
                                      intAttribute(frame, "SingleFrameIndex", 0), common.easing);
}

// Reads two levels below the given element: the first child is the list, whatever its name, and
// the children of that list are the points. A null element gives a null offset, so the frame is
// stored without easing.
flatbuffers::Offset<nt::EasingData> FlatBuffersSerialize::createEasingData(const XMLElement* easing)
{
    if (!easing)
        return 0;
    std::vector<nt::Position> points;
    if (const XMLElement* list = easing->FirstChildElement()) {
        // The points keep the order they have in the file, and a missing coordinate reads 0.
        for (const XMLElement* point = list->FirstChildElement(); point; point = point->NextSiblingElement())
            points.emplace_back(floatAttribute(point, "X", 0.0f), floatAttribute(point, "Y", 0.0f));
    }
    // No points are written as none, which leaves a frame's easing parameters as they are.
    const auto pointVector = points.empty() ? 0 : builder->CreateVectorOfStructs(points);
    // An element without "Type" gives -1. Since callers pass a frame's first child of any kind, a
    // child that is not an easing element, such as a colour without "Type", ends up here too.
    return nt::CreateEasingData(*builder, intAttribute(easing, "Type", -1), pointVector);
}

} // namespace studio
