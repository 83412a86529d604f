#pragma once

#include "base/ObjectFactory.h"

namespace flatbuffers {
class Table;
class Verifier;
} // namespace flatbuffers

// Every reader class is one process-wide instance that the object factory hands out by the class's
// name. The declaration goes in the class's public section; the definition, at file scope after
// the class's namespace, also defines the symbol the link options name to keep the class's
// registration in every program, and checks an options table as the one the class reads.
#define KITE_EDITOR_READER_DECLARE(Class)                                                                              \
    static Class* getInstance();                                                                                       \
    static kite::Ref* createInstance();                                                                                \
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const override;             \
    static kite::ObjectFactory::TInfo __Type

#define KITE_EDITOR_READER_DEFINE(Class, OptionsTable)                                                                 \
    extern "C" {                                                                                                       \
    extern const char kite_editor_keep_##Class;                                                                        \
    const char kite_editor_keep_##Class = 0;                                                                           \
    }                                                                                                                  \
    namespace studio {                                                                                                 \
    kite::ObjectFactory::TInfo Class::__Type(#Class, &Class::createInstance);                                          \
    Class* Class::getInstance()                                                                                        \
    {                                                                                                                  \
        static Class* const instance = new Class();                                                                    \
        return instance;                                                                                               \
    }                                                                                                                  \
    kite::Ref* Class::createInstance()                                                                                 \
    {                                                                                                                  \
        return getInstance();                                                                                          \
    }                                                                                                                  \
    bool Class::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) const                \
    {                                                                                                                  \
        return options && reinterpret_cast<const OptionsTable*>(options)->Verify(verifier);                            \
    }                                                                                                                  \
    }
