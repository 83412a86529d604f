#pragma once

#include "2d/TransitionScene.h"

namespace kite {

class Node;
class ProgressTimer;
class RenderTexture;

// Takes one picture of a scene and wipes it away (or grows it in) through a progress timer over
// the live scenes.
class TransitionProgress : public TransitionScene
{
public:
    static TransitionProgress* create(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    TransitionProgress() = default;

    // The node that shows the picture and runs the progress; none here.
    virtual Node* progressTimerNodeWithRenderTexture(RenderTexture* texture);
    // Which scene is pictured and the percentages to run between.
    virtual void setupTransition();
    void sceneOrder() override;

    float _to = 0.0f;
    float _from = 0.0f;
    Scene* _sceneToBeModified = nullptr; // not retained
};

// The picture of the outgoing scene disappears counter-clockwise.
class TransitionProgressRadialCCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCCW* create(float t, Scene* scene);

protected:
    TransitionProgressRadialCCW() = default;
    Node* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The same clockwise.
class TransitionProgressRadialCW : public TransitionProgress
{
public:
    static TransitionProgressRadialCW* create(float t, Scene* scene);

protected:
    TransitionProgressRadialCW() = default;
    Node* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The picture of the outgoing scene shrinks towards the right.
class TransitionProgressHorizontal : public TransitionProgress
{
public:
    static TransitionProgressHorizontal* create(float t, Scene* scene);

protected:
    TransitionProgressHorizontal() = default;
    Node* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// The picture of the outgoing scene shrinks downwards.
class TransitionProgressVertical : public TransitionProgress
{
public:
    static TransitionProgressVertical* create(float t, Scene* scene);

protected:
    TransitionProgressVertical() = default;
    Node* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

// A picture of the incoming scene grows from the centre over the live scenes.
class TransitionProgressInOut : public TransitionProgress
{
public:
    static TransitionProgressInOut* create(float t, Scene* scene);

protected:
    TransitionProgressInOut() = default;
    Node* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
    void sceneOrder() override;
    void setupTransition() override;
};

// The picture of the outgoing scene shrinks into the centre.
class TransitionProgressOutIn : public TransitionProgress
{
public:
    static TransitionProgressOutIn* create(float t, Scene* scene);

protected:
    TransitionProgressOutIn() = default;
    Node* progressTimerNodeWithRenderTexture(RenderTexture* texture) override;
};

} // namespace kite
