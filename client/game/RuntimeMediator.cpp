/*
 * Keeps the mediator classes in a linked list of static records, so that one can be created from a
 * class name. MEDIATOR_CLASSINIT objects add records at the head; load walks from there, and
 * createObject calls the function stored in the record found.
 */
#include "game/RuntimeMediator.h"

#include <cstring>

// Initialized with a constant, so it is set before any static MEDIATOR_CLASSINIT runs, whatever
// the order of the source files.
RuntimeMediator* RuntimeMediator::pFirstClass = nullptr;

RuntimeMediator* RuntimeMediator::load(const char* className)
{
    if (!className)
        return nullptr;
    for (RuntimeMediator* record = pFirstClass; record; record = record->nextClass) {
        if (record->m_lpszClassName && std::strcmp(record->m_lpszClassName, className) == 0)
            return record;
    }
    return nullptr;
}

bool RuntimeMediator::IsType(const char* className)
{
    return load(className) != nullptr;
}

Mvc::Interfaces::IMediator* RuntimeMediator::createObject(const void* viewComponent, const char* mediatorName) const
{
    if (!createMediator)
        return nullptr;
    if (!mediatorName || !*mediatorName)
        mediatorName = _mediatorName;
    return createMediator(mediatorName, viewComponent);
}

MEDIATOR_CLASSINIT::MEDIATOR_CLASSINIT(RuntimeMediator* record)
{
    if (!record)
        return;
    // Linking a record twice would break the list: a head record linked again would point to
    // itself, and load would loop on an unknown name.
    for (RuntimeMediator* linked = RuntimeMediator::pFirstClass; linked; linked = linked->nextClass) {
        if (linked == record)
            return;
    }
    record->nextClass = RuntimeMediator::pFirstClass;
    RuntimeMediator::pFirstClass = record;
}

MEDIATOR_CLASSINIT::MEDIATOR_CLASSINIT(RuntimeMediator* record, const char* className, const char* mediatorName,
                                       RuntimeMediator::CreateFunction create, RuntimeMediator* baseClass)
{
    if (!record)
        return;
    record->m_lpszClassName = className;
    record->_mediatorName = mediatorName;
    record->createMediator = create;
    record->baseClass = baseClass;
    // Linked last, once the fields that load and createObject read are filled in.
    MEDIATOR_CLASSINIT link(record);
}
