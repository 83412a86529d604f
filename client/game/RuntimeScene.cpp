/*
 * Keeps the scene records in an intrusive linked list, which GAME_SCENE_CLASSINIT fills and load()
 * searches.
 */
#include "game/RuntimeScene.h"

#include <cstring>

RuntimeScene* RuntimeScene::pFirstClass = nullptr;

RuntimeScene* RuntimeScene::load(const char* className)
{
    if (!className)
        return nullptr;
    for (RuntimeScene* record = pFirstClass; record; record = record->nextClass) {
        if (record->m_lpszClassName && std::strcmp(record->m_lpszClassName, className) == 0)
            return record;
    }
    return nullptr;
}

GameSceneView* RuntimeScene::createObject() const
{
    return createGameScene ? createGameScene() : nullptr;
}

GAME_SCENE_CLASSINIT::GAME_SCENE_CLASSINIT(RuntimeScene* record)
{
    if (!record)
        return;
    // Linking a record twice could close the list into a ring, and load() would then never end on
    // an unknown name.
    for (RuntimeScene* linked = RuntimeScene::pFirstClass; linked; linked = linked->nextClass) {
        if (linked == record)
            return;
    }
    record->nextClass = RuntimeScene::pFirstClass;
    RuntimeScene::pFirstClass = record;
}
