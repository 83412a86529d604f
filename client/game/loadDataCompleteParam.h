#pragma once

namespace kite {
class Node;
} // namespace kite

class GameSceneBase;

// The body of "load_data_complete": the loading view to take out of a scene's UI layer.
struct loadDataCompleteParam
{
    GameSceneBase* scene = nullptr;
    kite::Node* node = nullptr;
};
