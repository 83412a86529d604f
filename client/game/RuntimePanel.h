#pragma once

#include <string>

class BasePanel;

// The class record by which a panel is created from its class name, with its layout and script.
struct RuntimePanel
{
    using CreateFunction = BasePanel* (*)(const std::string& jsonFileName, const std::string& scriptFileName);

    const char* m_lpszClassName;
    const char* m_jsonFileName;
    const char* m_scriptFileName;
    int objectSize;
    unsigned schema;
    // A new panel from a layout file and a script name; null on failure.
    CreateFunction createPanel;
    RuntimePanel* baseClass;
    RuntimePanel* nextClass;

    static RuntimePanel* pFirstClass;

    // The most recently linked record of the class name (exact, case-sensitive), or null.
    static RuntimePanel* load(const char* className);
    // A panel made from the record's layout and script names; null without a create function
    // or when the creation fails.
    BasePanel* createObject() const;
};

// Links a panel record at the head of its list; a record already in the list stays where it is.
struct PANEL_CLASSINIT
{
    explicit PANEL_CLASSINIT(RuntimePanel* record);
};
