#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kite {

class Node;

namespace utils {

// Every node the name pattern of Node::enumerateChildren matches, in the order found; not retained.
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// Saves the next drawn frame, upright, to filename (relative names go to the writable folder),
// then calls afterCaptured with whether the save worked and the path used. The capture runs at the
// end of the next render, after everything else of the frame. Every call is answered once, in the
// order asked; one made while a frame is being drawn (from a capture's callback) saves the next frame.
void captureScreen(const std::function<void(bool succeeded, const std::string& outputFile)>& afterCaptured,
                   const std::string& filename);

} // namespace utils
} // namespace kite
