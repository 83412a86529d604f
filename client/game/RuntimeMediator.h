#pragma once

namespace Mvc::Interfaces {
class IMediator;
} // namespace Mvc::Interfaces

// The class record by which a mediator is created from its class name.
struct RuntimeMediator
{
    using CreateFunction = Mvc::Interfaces::IMediator* (*)(const char* mediatorName, const void* viewComponent);

    const char* m_lpszClassName;
    // The name a mediator made from this record registers under.
    const char* _mediatorName;
    // A new mediator, owned by the caller; null for a null or empty name. Null for a class that
    // cannot be created by name.
    CreateFunction createMediator;
    RuntimeMediator* baseClass;
    RuntimeMediator* nextClass;

    static RuntimeMediator* pFirstClass;

    // The most recently linked record of the class name (exact, case-sensitive), or null.
    static RuntimeMediator* load(const char* className);
    static bool IsType(const char* className);
    // A mediator of the record's class, owned by the caller, named mediatorName or, when that is
    // null or empty, the record's _mediatorName; null without a create function.
    Mvc::Interfaces::IMediator* createObject(const void* viewComponent, const char* mediatorName = nullptr) const;
};

// Fills in a mediator record (or takes one as it is) and links it at the head of its list; a
// record already in the list stays where it is.
struct MEDIATOR_CLASSINIT
{
    explicit MEDIATOR_CLASSINIT(RuntimeMediator* record);
    MEDIATOR_CLASSINIT(RuntimeMediator* record, const char* className, const char* mediatorName,
                       RuntimeMediator::CreateFunction create, RuntimeMediator* baseClass);
};
