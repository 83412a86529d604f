/*
 * Implements a tagged variant: the tag says which union member is live, scalars sit inline, and
 * strings and containers hang off owning heap pointers. Constructors and reset allocate the
 * payload, clear frees it, and the assignments either refill a held object of the same kind or
 * replace it. The scalar readers switch on the tag and convert between scalars and strings, while
 * kinds without a conversion give zero, false or empty text. getDescription prints the tree
 * through two mutually recursive helpers that read children by the const accessors.
 */
#include "base/Value.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

#include "base/SaturatingConversions.h"
#include "base/Utils.h"

namespace kite {

// The constexpr constructor lets this one be initialised statically, so dynamic initialisers in
// other translation units can already read it.
const Value Value::Null;
const ValueVector ValueVectorNull;
const ValueMap ValueMapNull;
const ValueMapIntKey ValueMapIntKeyNull;

using detail::parseIntSaturating;
using detail::toFloatSaturating;
using detail::toIntSaturating;

namespace {

// The classic locale keeps the decimal point a dot and adds no digit grouping, whatever the global
// locale is. For example, 0.5 at precision 7 gives 0.5000000.
std::string fixedText(double d, int precision)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(precision) << d;
    return out.str();
}

// Handed out by the non-const accessors on a value of another kind, so callers never write
// into the shared empty containers nor into a scalar payload.
template <typename Container> Container& scratch()
{
    // There is one container per type and thread, so two scratch references of the same type on
    // one thread alias each other, and the later call empties what the earlier one wrote.
    thread_local Container container;
    container.clear();
    return container;
}

std::string getTabs(int depth)
{
    // Depths below 1 must not reach the cast, because a negative int would become a huge size.
    return depth < 1 ? std::string() : std::string(static_cast<size_t>(depth), '\t');
}

// The heap object that holds a copy of source for a value whose payload is held. The source may sit
// inside the value's own tree, so it is copied before release() frees the old payload; a held
// object of the same kind is kept and filled in place.
template <typename T, typename Release> T* copyHeld(T* held, bool sameKind, const T& source, Release release)
{
    if (sameKind) {
        // After the swap the old content lives in this local and dies at return, so a source
        // inside it stays valid throughout. If the copy throws, the held object is untouched.
        T copy(source);
        held->swap(copy);
        return held;
    }
    // Allocating before releasing means an exception here leaves the value as it was.
    T* copy = new T(source);
    release();
    return copy;
}

std::string visit(const Value& v, int depth);

// Keys are indented one level deeper than the brackets, and each visited value ends its own line.
// At depth 0 a map of a to 1 prints an opening brace, a tabbed "a: 1" and a closing brace, each on
// its own line. Entries follow the hash map's order, which is unspecified.
template <typename Map> std::string visitMap(const Map& map, int depth, const char* open, const char* close)
{
    std::string text;
    if (depth >= 1)
        text += "\n";
    text += getTabs(depth) + open;
    for (const auto& entry : map) {
        text += getTabs(depth + 1);
        // The choice must be made at compile time: std::to_string does not accept string keys, and
        // appending an int directly would add a single character instead of digits.
        if constexpr (std::is_same_v<typename Map::key_type, int>)
            text += std::to_string(entry.first);
        else
            text += entry.first;
        text += ": ";
        text += visit(entry.second, depth + 1);
    }
    text += getTabs(depth) + close;
    return text;
}

std::string visit(const Value& v, int depth)
{
    switch (v.getType()) {
    case Value::Type::VECTOR: {
        std::string text;
        // A nested container follows its "key: " on the same line, so it breaks the line first to
        // put its bracket on a line of its own.
        if (depth >= 1)
            text += "\n";
        text += getTabs(depth) + "[\n";
        int i = 0;
        for (const Value& child : v.asValueVector()) {
            text += getTabs(depth + 1) + std::to_string(i++) + ": ";
            text += visit(child, depth + 1);
        }
        text += getTabs(depth) + "]\n";
        return text;
    }
    case Value::Type::MAP:
        return visitMap(v.asValueMap(), depth, "{\n", "}\n");
    case Value::Type::INT_KEY_MAP:
        return visitMap(v.asIntKeyMap(), depth, "{\n", "}\n");
    default:
        return v.asString() + "\n";
    }
}

} // namespace

Value::Value(unsigned char v) : _field{}, _type(Type::BYTE)
{
    _field.byteVal = v;
}
Value::Value(int v) : _field{}, _type(Type::INTEGER)
{
    _field.intVal = v;
}
Value::Value(float v) : _field{}, _type(Type::FLOAT)
{
    _field.floatVal = v;
}
Value::Value(double v) : _field{}, _type(Type::DOUBLE)
{
    _field.doubleVal = v;
}
Value::Value(bool v) : _field{}, _type(Type::BOOLEAN)
{
    _field.boolVal = v;
}

Value::Value(const char* v) : _field{}, _type(Type::STRING)
{
    // A null pointer becomes an empty string, not NONE, so a STRING value always has an object to
    // dereference.
    _field.strVal = v ? new std::string(v) : new std::string();
}

Value::Value(const std::string& v) : _field{}, _type(Type::STRING)
{
    _field.strVal = new std::string(v);
}
Value::Value(const ValueVector& v) : _field{}, _type(Type::VECTOR)
{
    _field.vectorVal = new ValueVector(v);
}
Value::Value(const ValueMap& v) : _field{}, _type(Type::MAP)
{
    _field.mapVal = new ValueMap(v);
}
Value::Value(ValueMap&& v) : _field{}, _type(Type::MAP)
{
    // Takes over the caller's nodes, so the children are not copied.
    _field.mapVal = new ValueMap(std::move(v));
}

Value::Value(const ValueMapIntKey& v) : _field{}, _type(Type::INT_KEY_MAP)
{
    _field.intKeyMapVal = new ValueMapIntKey(v);
}

// Delegating first gives the assignment a valid NONE value to work on.
Value::Value(const Value& other) : Value()
{
    *this = other;
}

// Ownership of the heap pointer passes over. Turning the source into NONE keeps its destructor
// from freeing the same object.
Value::Value(Value&& other) noexcept : _field(other._field), _type(other._type)
{
    other._field.doubleVal = 0.0;
    other._type = Type::NONE;
}

Value::~Value()
{
    clear();
}

Value& Value::operator=(const Value& other)
{
    if (this == &other)
        return *this;
    // Saved now because other may be an element of this value's own container and be destroyed
    // before the tag is written.
    const Type type = other._type;
    const auto release = [this] { clear(); };
    switch (type) {
    case Type::STRING:
        _field.strVal = copyHeld(_field.strVal, _type == type, *other._field.strVal, release);
        break;
    case Type::VECTOR:
        _field.vectorVal = copyHeld(_field.vectorVal, _type == type, *other._field.vectorVal, release);
        break;
    case Type::MAP:
        _field.mapVal = copyHeld(_field.mapVal, _type == type, *other._field.mapVal, release);
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = copyHeld(_field.intKeyMapVal, _type == type, *other._field.intKeyMapVal, release);
        break;
    default: {
        // Copied out before clear() for the same reason: assigning a vector's own integer element
        // to that vector frees the element.
        Field scalar = other._field;
        clear();
        _field = scalar;
        break;
    }
    }
    // Written last, once the payload matches it.
    _type = type;
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this == &other)
        return *this;
    // Detach the source first: it may be owned by the tree that clear() destroys.
    Field field = other._field;
    Type type = other._type;
    other._field.doubleVal = 0.0;
    other._type = Type::NONE;
    clear();
    _field = field;
    _type = type;
    return *this;
}

Value& Value::operator=(int v)
{
    if (_type != Type::INTEGER) {
        clear();
        _type = Type::INTEGER;
    }
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(const std::string& v)
{
    _field.strVal = copyHeld(_field.strVal, _type == Type::STRING, v, [this] { clear(); });
    _type = Type::STRING;
    return *this;
}

// Deleting a container destroys its elements, which clear themselves in turn, so the recursion
// goes as deep as the tree. Calling it again is harmless, since NONE frees nothing.
void Value::clear()
{
    switch (_type) {
    case Type::STRING:
        delete _field.strVal;
        break;
    case Type::VECTOR:
        delete _field.vectorVal;
        break;
    case Type::MAP:
        delete _field.mapVal;
        break;
    case Type::INT_KEY_MAP:
        delete _field.intKeyMapVal;
        break;
    default:
        break;
    }
    _field.doubleVal = 0.0;
    _type = Type::NONE;
}

// Heap kinds get an empty object at once, so accessors need no null check; scalar kinds start from
// the zero that clear() leaves. The tag is set last, so a failed allocation leaves NONE.
void Value::reset(Type type)
{
    if (type == _type)
        return;
    clear();
    switch (type) {
    case Type::STRING:
        _field.strVal = new std::string();
        break;
    case Type::VECTOR:
        _field.vectorVal = new ValueVector();
        break;
    case Type::MAP:
        _field.mapVal = new ValueMap();
        break;
    case Type::INT_KEY_MAP:
        _field.intKeyMapVal = new ValueMapIntKey();
        break;
    default:
        break;
    }
    _type = type;
}

// Floating kinds go through a helper because a plain cast of an out-of-range value to int is
// undefined in C++. NONE and containers give 0.
int Value::asInt() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return toIntSaturating(_field.floatVal);
    case Type::DOUBLE:
        return toIntSaturating(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1 : 0;
    case Type::STRING:
        return parseIntSaturating(_field.strVal->c_str());
    default:
        return 0;
    }
}

float Value::asFloat() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return static_cast<float>(_field.intVal);
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return toFloatSaturating(_field.doubleVal);
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0f : 0.0f;
    case Type::STRING:
        return toFloatSaturating(utils::atof(_field.strVal->c_str()));
    default:
        return 0.0f;
    }
}

double Value::asDouble() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal;
    case Type::INTEGER:
        return _field.intVal;
    case Type::FLOAT:
        return _field.floatVal;
    case Type::DOUBLE:
        return _field.doubleVal;
    case Type::BOOLEAN:
        return _field.boolVal ? 1.0 : 0.0;
    case Type::STRING:
        // At most 7 decimals are counted, so "0.123456789" reads as 0.1234567 and text made by
        // asString() can lose digits on the way back.
        return utils::atof(_field.strVal->c_str());
    default:
        return 0.0;
    }
}

bool Value::asBool() const
{
    switch (_type) {
    case Type::BYTE:
        return _field.byteVal != 0;
    case Type::INTEGER:
        return _field.intVal != 0;
    case Type::FLOAT:
        return _field.floatVal != 0.0f;
    case Type::DOUBLE:
        return _field.doubleVal != 0.0;
    case Type::BOOLEAN:
        return _field.boolVal;
    case Type::STRING:
        // Only these two exact texts are false; an empty string, "False" and "0.0" all count as
        // true.
        return !(*_field.strVal == "0" || *_field.strVal == "false");
    default:
        return false;
    }
}

std::string Value::asString() const
{
    switch (_type) {
    case Type::BYTE:
        // A byte becomes one character, not digits: 65 gives "A" here but 65 from asInt().
        return std::string(1, static_cast<char>(_field.byteVal));
    case Type::INTEGER:
        return std::to_string(_field.intVal);
    case Type::FLOAT:
        return fixedText(_field.floatVal, 7);
    case Type::DOUBLE:
        return fixedText(_field.doubleVal, 16);
    case Type::BOOLEAN:
        return _field.boolVal ? "true" : "false";
    case Type::STRING:
        return *_field.strVal;
    default:
        return std::string();
    }
}

ValueVector& Value::asValueVector()
{
    // Writing through the scratch container does not change this value or its kind, so call
    // reset(Type::VECTOR) before filling a value of another kind.
    return _type == Type::VECTOR ? *_field.vectorVal : scratch<ValueVector>();
}

const ValueVector& Value::asValueVector() const
{
    return _type == Type::VECTOR ? *_field.vectorVal : ValueVectorNull;
}

ValueMap& Value::asValueMap()
{
    return _type == Type::MAP ? *_field.mapVal : scratch<ValueMap>();
}

const ValueMap& Value::asValueMap() const
{
    return _type == Type::MAP ? *_field.mapVal : ValueMapNull;
}

const ValueMapIntKey& Value::asIntKeyMap() const
{
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : ValueMapIntKeyNull;
}

std::string Value::getDescription() const
{
    return "\n" + visit(*this, 0);
}

} // namespace kite
