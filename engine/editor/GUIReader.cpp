/*
 * Turns an exported UI layout, JSON text or binary container, into a widget tree. Both loaders
 * first record the layout's folder, because the widget readers resolve paths against it while the
 * tree is built, and then use the version number to decide who builds the widgets. JSON has a
 * properties reader for versions below 250 and another from 250 on, while a binary layout below
 * 250 gives null. The shared instance also keeps design sizes by file name and custom parse
 * callbacks by class name, and creating it registers the widget and reader factories.
 */
#include "editor/GUIReader.h"

#include "editor/WidgetReader.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/Data.h"
#include "base/ObjectFactory.h"
#include "editor/BinaryLoader.h"
#include "editor/ButtonReader.h"
#include "editor/CheckBoxReader.h"
#include "editor/DictionaryHelper.h"
#include "editor/ImageViewReader.h"
#include "editor/LayoutReader.h"
#include "editor/ListViewReader.h"
#include "editor/LoadingBarReader.h"
#include "editor/PageViewReader.h"
#include "editor/ScrollViewReader.h"
#include "editor/SliderReader.h"
#include "editor/TextAtlasReader.h"
#include "editor/TextBMFontReader.h"
#include "editor/TextFieldReader.h"
#include "editor/TextReader.h"
#include "editor/WidgetPropertiesReader0250.h"
#include "editor/WidgetPropertiesReader0300.h"
#include "platform/FileUtils.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/LoadingBar.h"
#include "ui/PageView.h"
#include "ui/ScrollView.h"
#include "ui/Slider.h"
#include "ui/Text.h"
#include "ui/TextAtlas.h"
#include "ui/TextBMFont.h"
#include "ui/TextField.h"

using namespace kite;
using namespace kite::ui;

namespace studio {

namespace {

// Null until the first getInstance() and again after destroyInstance(), so a later call builds a
// new instance without the earlier design sizes and custom parsers.
GUIReader* sharedReader = nullptr;

// The folder part of a file name, with its trailing "/", or empty.
std::string folderOf(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    // "ui/menu/main.json" gives "ui/menu/", and a bare "main.json" gives an empty folder. Keeping
    // the slash lets a relative path be appended directly.
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// The leading decimal digits of [begin, end), saturating at INT_MAX; no digits give 0.
std::int64_t leadingNumber(const std::string& text, size_t begin, size_t end)
{
    std::int64_t value = 0;
    // Stops at the first character that is not a digit, so "12b" reads as 12 and "b12" as 0.
    for (size_t i = begin; i < end && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Tested after every digit, so the value entering the next step is at most INT_MAX and ten
        // times that still fits in 64 bits.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return value;
}

} // namespace

GUIReader* GUIReader::getInstance()
{
    if (!sharedReader)
        sharedReader = new GUIReader();
    return sharedReader;
}

// Deletes the instance outright whatever its reference count, so pointers kept from getInstance()
// are invalid afterwards. A second call does nothing, since the pointer is already null.
void GUIReader::destroyInstance()
{
    delete sharedReader;
    sharedReader = nullptr;
}

GUIReader::GUIReader()
{
    // The readers and widget classes register themselves too; a name keeps its first entry, so this
    // only makes sure they are there when a program pulled none of them in.
    auto* factory = ObjectFactory::getInstance();
    // Every entry pairs with a widget class below under the same name plus "Reader": "Slider" goes
    // with "SliderReader". A new widget kind keeps the pairing by joining both tables.
    const ObjectFactory::TInfo readers[] = {
        {"ButtonReader", &studio::ButtonReader::createInstance},
        {"CheckBoxReader", &studio::CheckBoxReader::createInstance},
        {"SliderReader", &studio::SliderReader::createInstance},
        {"ImageViewReader", &studio::ImageViewReader::createInstance},
        {"LoadingBarReader", &studio::LoadingBarReader::createInstance},
        {"TextAtlasReader", &studio::TextAtlasReader::createInstance},
        {"TextReader", &studio::TextReader::createInstance},
        {"TextBMFontReader", &studio::TextBMFontReader::createInstance},
        {"TextFieldReader", &studio::TextFieldReader::createInstance},
        {"LayoutReader", &studio::LayoutReader::createInstance},
        {"PageViewReader", &studio::PageViewReader::createInstance},
        {"ScrollViewReader", &studio::ScrollViewReader::createInstance},
        {"ListViewReader", &studio::ListViewReader::createInstance},
    };
    for (const auto& info : readers)
        factory->registerType(info);
    const ObjectFactory::TInfo widgets[] = {
        {"Button", &Button::createInstance},         {"CheckBox", &CheckBox::createInstance},
        {"ImageView", &ImageView::createInstance},   {"LoadingBar", &LoadingBar::createInstance},
        {"Slider", &Slider::createInstance},         {"Layout", &Layout::createInstance},
        {"ListView", &ListView::createInstance},     {"PageView", &PageView::createInstance},
        {"ScrollView", &ScrollView::createInstance}, {"Text", &Text::createInstance},
        {"TextAtlas", &TextAtlas::createInstance},   {"TextBMFont", &TextBMFont::createInstance},
        {"TextField", &TextField::createInstance},
    };
    for (const auto& info : widgets)
        factory->registerType(info);
}

GUIReader::~GUIReader() = default;

int GUIReader::getVersionInteger(const char* text)
{
    const std::string version = text ? text : "";
    // Null and short texts such as "1.6.0" end here with 0, which the loaders treat as older than
    // 250.
    if (version.size() < 7)
        return 0;
    // Up to four fields; a field past the last "." reads as 0.
    std::int64_t fields[4] = {0, 0, 0, 0};
    size_t begin = 0;
    for (int i = 0; i < 4 && begin != std::string::npos; ++i) {
        const size_t dot = version.find('.', begin);
        fields[i] = leadingNumber(version, begin, dot == std::string::npos ? version.size() : dot);
        // Without a further dot the loop ends and the remaining fields stay 0: "10.2.10" gives
        // 10000 + 200 + 100 = 10300. Text after a fourth dot is not read.
        begin = dot == std::string::npos ? std::string::npos : dot + 1;
    }
    // Each field is at most INT_MAX, so the sum fits in 64 bits before it is clamped.
    const std::int64_t sum = fields[0] * 1000 + fields[1] * 100 + fields[2] * 10 + fields[3];
    return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// The two numbers live in one map under the file name plus a suffix, "a.jsonwidth" and
// "a.jsonheight", so getFileDesignSize() must build its keys the same way. Storing the same name
// again overwrites both.
void GUIReader::storeFileDesignSize(const char* fileName, const Size& size)
{
    const std::string name = fileName ? fileName : "";
    _fileDesignSizes[name + "width"] = Value(size.width);
    _fileDesignSizes[name + "height"] = Value(size.height);
}

const Size GUIReader::getFileDesignSize(const char* fileName) const
{
    const std::string name = fileName ? fileName : "";
    const auto width = _fileDesignSizes.find(name + "width");
    const auto height = _fileDesignSizes.find(name + "height");
    // A file name that was not stored gives a zero size, not an error. The lookup uses find()
    // because this const method must not insert entries.
    if (width == _fileDesignSizes.end() || height == _fileDesignSizes.end())
        return Size::ZERO;
    return Size(width->second.asFloat(), height->second.asFloat());
}

// Both maps are written together, so a registered class name has an entry in each. Registering the
// name again replaces the object and the callback.
void GUIReader::registerCustomWidget(const std::string& className, Ref* object, SEL_ParseEvent callback)
{
    _customObjects[className] = object;
    _customParsers[className] = callback;
}

Ref* GUIReader::getCustomObject(const std::string& className) const
{
    const auto found = _customObjects.find(className);
    return found == _customObjects.end() ? nullptr : found->second;
}

GUIReader::SEL_ParseEvent GUIReader::getCustomParser(const std::string& className) const
{
    const auto found = _customParsers.find(className);
    // An unknown class gives a null member pointer, which a caller has to test before calling
    // through it.
    return found == _customParsers.end() ? nullptr : found->second;
}

void GUIReader::setFilePath(const std::string& path)
{
    _filePath = path;
    // The widget readers resolve image and font paths against the layout's folder.
    WidgetReader::setLayoutFolder(path);
}

Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    // Set before createWidget() runs, because the folder is needed while the widgets are being
    // filled. It stays in force after the load, until the next setFilePath().
    setFilePath(folderOf(fileName));
    const std::string text = FileUtils::getInstance()->getStringFromFile(fileName ? fileName : "");
    rapidjson::Document document;
    // Iterative parsing reads the same documents without recursing once per nesting level.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    // A text that does not parse counts as no document at all.
    if (document.HasParseError())
        document.SetNull();

    const char* version = DictionaryHelper::getInstance()->getStringValue_json(document, "version");
    std::unique_ptr<WidgetPropertiesReader> reader;
    if (version && getVersionInteger(version) >= 250)
        reader.reset(new WidgetPropertiesReader0300());
    else
        reader.reset(new WidgetPropertiesReader0250());
    return reader->createWidget(document, _filePath, fileName);
}

Widget* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    setFilePath(folderOf(fileName));
    auto* files = FileUtils::getInstance();
    const Data data = files->getDataFromFile(files->fullPathForFilename(fileName ? fileName : ""));
    if (data.isNull())
        return nullptr;
    // The loader blanks "null" texts in place, so it gets a copy it may write to.
    std::vector<char> buffer(data.getBytes(), data.getBytes() + data.getSize());

    // The loader and its buffer are locals of the whole function, so both outlive
    // createWidgetFromBinary(), which still reads nodes through the loader.
    BinaryLoader loader;
    loader.ReadBinaryBuffer(buffer.data(), buffer.size());
    stExpBinNode* root = loader.GetRootNode();
    if (!root)
        return nullptr;
    // Only an object or array root can hold the child nodes searched below; a single value at the
    // top is refused.
    const rapidjson::Type rootType = root->GetType(&loader);
    if (rootType != rapidjson::kObjectType && rootType != rapidjson::kArrayType)
        return nullptr;

    // Stays empty when no child is named "version", which reads as 0 and makes the layout fail the
    // check below.
    const char* version = "";
    stExpBinNode* children = root->GetChildArray(&loader);
    // The first child named "version" wins. A root without a child array skips the loop.
    for (int i = 0; children && i < root->GetChildNum(); ++i) {
        if (std::strcmp(children[i].GetName(&loader), "version") == 0) {
            version = children[i].GetValue(&loader);
            break;
        }
    }
    // Binary layouts have no older reader to fall back on, unlike JSON, so a lower version yields
    // null.
    if (getVersionInteger(version) < 250)
        return nullptr;
    WidgetPropertiesReader0300 reader;
    return reader.createWidgetFromBinary(&loader, root, fileName);
}

} // namespace studio
