/*
 * Draws its children in sorted order and puts neighbouring armatures into a shared render group.
 * Adding an armature hands it a pointer to this node, and detaching it or destroying this node
 * clears that pointer again. Each frame visit sets up the matrix stack, sorts the children and
 * calls draw, which opens and closes groups as armatures and other nodes alternate. The group
 * commands belong to this node, are reused from frame to frame and are freed in the destructor.
 */
#include "editor/armature/BatchNode.h"

#include <new>

#include "2d/ChildChecks.h"
#include "editor/armature/Armature.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GroupCommand.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

namespace studio {

BatchNode* BatchNode::create()
{
    auto* batchNode = new (std::nothrow) BatchNode();
    if (batchNode && batchNode->init()) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return nullptr;
}

BatchNode::BatchNode() = default;

BatchNode::~BatchNode()
{
    // Done while _children is still intact; the base destructor runs only after this body.
    forgetArmatures();
    for (kite::GroupCommand* command : _groupCommands)
        delete command;
}

bool BatchNode::init()
{
    const bool result = Node::init();
    setGLProgramState(
        kite::GLProgramState::getOrCreateWithGLProgramName(kite::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return result;
}

void BatchNode::addChild(kite::Node* child, int localZOrder, int tag)
{
    if (!acceptsChild(this, child, "BatchNode::addChild"))
        return;
    // Batched before the add: the armature's enter handler may take it out again, or free this node.
    batch(child);
    Node::addChild(child, localZOrder, tag);
}

void BatchNode::addChild(kite::Node* child, int localZOrder, const std::string& name)
{
    if (!acceptsChild(this, child, "BatchNode::addChild"))
        return;
    batch(child);
    Node::addChild(child, localZOrder, name);
}

void BatchNode::batch(kite::Node* child)
{
    if (auto* armature = dynamic_cast<Armature*>(child)) {
        armature->setBatchNode(this);
        // One command is made up front; draw makes further ones when it meets more runs.
        if (_groupCommands.empty())
            _groupCommands.push_back(new kite::GroupCommand());
    }
}

void BatchNode::forget(kite::Node* child)
{
    // An armature that outlives its batch node, or leaves it, must not point at it.
    auto* armature = dynamic_cast<Armature*>(child);
    // The comparison leaves alone an armature that already points at another batch node.
    if (armature && armature->getBatchNode() == this)
        armature->setBatchNode(nullptr);
}

void BatchNode::forgetArmatures()
{
    for (kite::Node* child : _children)
        forget(child);
}

void BatchNode::onChildDetached(kite::Node* child)
{
    Node::onChildDetached(child);
    forget(child);
}

void BatchNode::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelView);
    // Must come before draw: runs are found by list order, so an unsorted list would split or join
    // the wrong armatures.
    sortAllChildren();
    draw(renderer, _modelView, flags);
    _director->popMatrix(kite::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

// Children A A N A, where N is no armature, give two groups: the first two share run 0, N is
// visited after that group is popped, and the last A opens run 1.
void BatchNode::draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags)
{
    bool groupOpen = false;
    size_t runs = 0;
    for (Node* child : _children) {
        if (dynamic_cast<Armature*>(child)) {
            if (!groupOpen) {
                generateGroupCommand(renderer, runs++);
                groupOpen = true;
            }
        } else if (groupOpen) {
            renderer->popGroup();
            groupOpen = false;
        }
        child->visit(renderer, transform, flags);
    }
    // A run that reaches the end of the list has no later node to close it, and each push needs
    // its pop.
    if (groupOpen)
        renderer->popGroup();
}

void BatchNode::generateGroupCommand(kite::Renderer* renderer, size_t run)
{
    while (_groupCommands.size() <= run)
        _groupCommands.push_back(new kite::GroupCommand());
    kite::GroupCommand* command = _groupCommands[run];
    command->init(_globalZOrder);
    // Queued before the push, so the command itself lands in the enclosing queue, while what the
    // children add goes into the group's own.
    renderer->addCommand(command);
    renderer->pushGroup(command->getRenderQueueID());
}

} // namespace studio
