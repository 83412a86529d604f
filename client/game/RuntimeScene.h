#pragma once

class GameSceneView;

// The class record by which a scene is created from its class name. Every scene class that can
// be named owns one static record, linked into the list before main.
struct RuntimeScene
{
    const char* m_lpszClassName;
    // A new, autoreleased scene; null for a class that cannot be created by name.
    GameSceneView* (*createGameScene)();
    RuntimeScene* baseClass;
    RuntimeScene* nextClass;

    // The newest record first.
    static RuntimeScene* pFirstClass;

    // The most recently linked record of the class name (exact, case-sensitive), or null.
    static RuntimeScene* load(const char* className);
    // A scene of the record's class, or null when the record has no create function or the
    // creation fails.
    GameSceneView* createObject() const;
};

// Links a scene record at the head of its list; a record already in the list stays where it is.
struct GAME_SCENE_CLASSINIT
{
    explicit GAME_SCENE_CLASSINIT(RuntimeScene* record);
};
