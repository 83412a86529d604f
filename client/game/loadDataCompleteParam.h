#pragma once

namespace kite {
class Node;
} // namespace kite

class GameSceneView;

// The body of "load_data_complete": the loading view to take out of a scene's UI layer.
struct loadDataCompleteParam
{
    GameSceneView* scene = nullptr;
    kite::Node* node = nullptr;
};
