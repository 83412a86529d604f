/*
 * Keeps panel classes in a list of records searched by class name. PANEL_CLASSINIT only links, so
 * the record's fields must be filled in elsewhere.
 */
#include "game/RuntimePanel.h"

#include <cstring>

RuntimePanel* RuntimePanel::pFirstClass = nullptr;

RuntimePanel* RuntimePanel::load(const char* className)
{
    if (!className)
        return nullptr;
    for (RuntimePanel* record = pFirstClass; record; record = record->nextClass) {
        if (record->m_lpszClassName && std::strcmp(record->m_lpszClassName, className) == 0)
            return record;
    }
    return nullptr;
}

BasePanel* RuntimePanel::createObject() const
{
    if (!createPanel)
        return nullptr;
    // The create function takes std::string references, which cannot be built from null, so a
    // missing file name is passed as "".
    return createPanel(m_jsonFileName ? m_jsonFileName : "", m_scriptFileName ? m_scriptFileName : "");
}

PANEL_CLASSINIT::PANEL_CLASSINIT(RuntimePanel* record)
{
    if (!record)
        return;
    // A second link of the same record would overwrite its nextClass and could close the list into
    // a ring.
    for (RuntimePanel* linked = RuntimePanel::pFirstClass; linked; linked = linked->nextClass) {
        if (linked == record)
            return;
    }
    record->nextClass = RuntimePanel::pFirstClass;
    RuntimePanel::pFirstClass = record;
}
