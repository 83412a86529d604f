/*
 * Keeps named values for a scene object in two layers: a map filled by the setters and a JSON
 * document read from a file. serialize takes the file's path from a scene record and hands it to
 * parse, which replaces the document but leaves the map alone. Each getter asks the map first,
 * then the document, then falls back to its argument.
 */
#include "editor/ComAttribute.h"

#include <new>

#include "editor/ComponentEntry.h"
#include "editor/DictionaryHelper.h"
#include "platform/FileUtils.h"

extern "C" {
// A const at namespace scope is private to its source file in C++. This earlier extern declaration
// gives it external linkage, so other object files can refer to it.
extern const char kite_editor_keep_ComAttribute;
const char kite_editor_keep_ComAttribute = 0;
}

namespace studio {

kite::ObjectFactory::TInfo ComAttribute::Type("ComAttribute", &ComAttribute::createInstance);

// The document keeps the address of _pool. The pool must therefore stay declared before _doc in
// the class, so that it is built first and destroyed last.
ComAttribute::ComAttribute() : _pool(1024), _doc(&_pool)
{
    _name = "KTComAttribute";
}

ComAttribute* ComAttribute::create()
{
    return kite::ktCreate(new (std::nothrow) ComAttribute(), [](ComAttribute* attribute) { return attribute->init(); });
}

kite::Ref* ComAttribute::createInstance()
{
    return create();
}

bool ComAttribute::init()
{
    return true;
}

bool ComAttribute::serialize(void* data)
{
    ComponentEntry entry;
    if (!entry.read(static_cast<const SerializeRecord*>(data), 3))
        return false;
    // Refused records return before setName, so the component keeps its old name and document.
    if (!entry.hasFile || !entry.hasPath || entry.resourceType != 0)
        return false;
    setName(entry.componentName);
    return parse(kite::FileUtils::getInstance()->fullPathForFilename(entry.path));
}

bool ComAttribute::parse(const std::string& jsonFile)
{
    const std::string text = kite::FileUtils::getInstance()->getStringFromFile(jsonFile);
    // The earlier document goes with its memory, so parsing again does not grow the pool.
    _doc.SetNull();
    // Clear must follow SetNull, as it frees the memory the old values point into.
    _pool.Clear();
    _doc.Parse(text.c_str());
    // Empty text is a parse error in RapidJSON, so it gives false. After a failure the earlier
    // document is gone as well.
    return !_doc.HasParseError();
}

// Setting a key again replaces its value even if the type differs: a later setString on the same
// key leaves just the string.
void ComAttribute::setInt(const std::string& key, int value)
{
    _dict[key] = kite::Value(value);
}

void ComAttribute::setFloat(const std::string& key, float value)
{
    _dict[key] = kite::Value(value);
}

void ComAttribute::setBool(const std::string& key, bool value)
{
    _dict[key] = kite::Value(value);
}

void ComAttribute::setString(const std::string& key, const std::string& value)
{
    _dict[key] = kite::Value(value);
}

const kite::Value* ComAttribute::stored(const std::string& key) const
{
    auto it = _dict.find(key);
    return it == _dict.end() ? nullptr : &it->second;
}

bool ComAttribute::inFile(const std::string& key) const
{
    return DictionaryHelper::getInstance()->checkObjectExist_json(_doc, key.c_str());
}

// With {"hp": 20} in the file, getInt("hp", 5) gives 20, and after setInt("hp", 7) it gives 7.
// Without either entry it gives 5.
int ComAttribute::getInt(const std::string& key, int def) const
{
    if (const kite::Value* value = stored(key))
        return value->asInt();
    // The helper gets 0 rather than def, because def is meant for a key found in neither place.
    if (inFile(key))
        return DictionaryHelper::getInstance()->getIntValue_json(_doc, key.c_str(), 0);
    return def;
}

float ComAttribute::getFloat(const std::string& key, float def) const
{
    if (const kite::Value* value = stored(key))
        return value->asFloat();
    if (inFile(key))
        return DictionaryHelper::getInstance()->getFloatValue_json(_doc, key.c_str(), 0.0f);
    return def;
}

bool ComAttribute::getBool(const std::string& key, bool def) const
{
    if (const kite::Value* value = stored(key))
        return value->asBool();
    if (inFile(key))
        return DictionaryHelper::getInstance()->getBooleanValue_json(_doc, key.c_str(), false);
    return def;
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const
{
    if (const kite::Value* value = stored(key))
        return value->asString();
    if (inFile(key)) {
        // A std::string cannot be built from null, so a null result becomes an empty text, not
        // def.
        const char* text = DictionaryHelper::getInstance()->getStringValue_json(_doc, key.c_str(), nullptr);
        return text ? text : "";
    }
    return def;
}

} // namespace studio
