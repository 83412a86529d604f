/*
 * Declares actions that each make one immediate change to a node: its visibility, its place in the
 * scene, a sprite's flip, its position, or whatever a supplied function does. Constructors are
 * protected, so objects come from the static create methods, and the argument a class takes is
 * kept in a field for its later steps. The base class drives them all through update; the two
 * function callers add a virtual execute, which is the point where the plain form and the
 * node-taking form differ.
 */
#pragma once

#include <functional>

#include "2d/Action.h"
#include "math/Vec2.h"

namespace kite {

class Node;

// The instant family: each applies its change to the target when stepped, any number of times.

class Show : public ActionInstant
{
public:
    static Show* create();
    void update(float time) override;
    // Typed as the base class, unlike most reverses here, so the result can be an action of a
    // class other than Show.
    ActionInstant* reverse() const override;
    Show* clone() const override;

protected:
    Show() = default;
};

class Hide : public ActionInstant
{
public:
    static Hide* create();
    void update(float time) override;
    ActionInstant* reverse() const override;
    Hide* clone() const override;

protected:
    Hide() = default;
};

class ToggleVisibility : public ActionInstant
{
public:
    static ToggleVisibility* create();
    void update(float time) override;
    ToggleVisibility* reverse() const override;
    ToggleVisibility* clone() const override;

protected:
    ToggleVisibility() = default;
};

class RemoveSelf : public ActionInstant
{
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);
    void update(float time) override;
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

protected:
    RemoveSelf() = default;

    bool _isNeedCleanUp = true;
};

// The target must be a Sprite.
class FlipX : public ActionInstant
{
public:
    static FlipX* create(bool x);
    bool initWithFlipX(bool x);
    void update(float time) override;
    FlipX* reverse() const override;
    FlipX* clone() const override;

protected:
    FlipX() = default;

    bool _flipX = false;
};

class FlipY : public ActionInstant
{
public:
    static FlipY* create(bool y);
    bool initWithFlipY(bool y);
    void update(float time) override;
    FlipY* reverse() const override;
    FlipY* clone() const override;

protected:
    FlipY() = default;

    bool _flipY = false;
};

class Place : public ActionInstant
{
public:
    static Place* create(const Vec2& pos);
    bool initWithPosition(const Vec2& pos);
    void update(float time) override;
    Place* reverse() const override;
    Place* clone() const override;

protected:
    Place() = default;

    // Held by value, so the vector passed to create need not outlive the call.
    Vec2 _position;
};

using SEL_CallFunc = void (Ref::*)();
using SEL_CallFuncN = void (Ref::*)(Node*);

// Calls a function (or a method of its target callback object) when stepped.
class CallFunc : public ActionInstant
{
public:
    static CallFunc* create(const std::function<void()>& func);
    bool initWithFunction(const std::function<void()>& func);

    virtual void execute();

    Ref* getTargetCallback() const { return _selectorTarget; }
    void setTargetCallback(Ref* sel);

    void update(float time) override;
    CallFunc* reverse() const override;
    CallFunc* clone() const override;

protected:
    CallFunc() = default;
    // _selectorTarget is a raw pointer that holds a reference; a defaulted destructor would never
    // give that reference back.
    ~CallFunc() override;

    Ref* _selectorTarget = nullptr; // retained
    // A bound method exists only in clones of an action whose target callback carried one.
    SEL_CallFunc _callFunc = nullptr;
    SEL_CallFuncN _callFuncN = nullptr;
    std::function<void()> _function;
};

// The function gets the node the action runs on.
class CallFuncN : public CallFunc
{
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);
    // Hides the base overload of the same name: on a CallFuncN, a function without parameters can
    // be set only through the CallFunc scope.
    bool initWithFunction(const std::function<void(Node*)>& func);

    void execute() override;
    CallFuncN* clone() const override;

protected:
    CallFuncN() = default;
    ~CallFuncN() override = default;

    // Separate from the inherited _function, which has another signature and stays a member of
    // this object too.
    std::function<void(Node*)> _functionN;
};

} // namespace kite
