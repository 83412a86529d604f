#pragma once

#include <string>

#include "game/RuntimeMediator.h"
#include "mvc/patterns/Mediator.h"

// The base of the application's mediators, and the plain mediator that holds a panel as its view
// component. Created by class name through its record.
class BaseMediator : public Mvc::Patterns::Mediator
{
public:
    static constexpr const char* BASE_MEDIATOR = "base_mediator";
    static RuntimeMediator classBaseMediator;
    // A new BaseMediator owned by the caller; null for a null or empty name.
    static Mvc::Interfaces::IMediator* createMediator(const char* mediatorName, const void* viewComponent);

    explicit BaseMediator(const std::string& mediatorName, const void* viewComponent = nullptr);
    ~BaseMediator() override;

    // Whether the pointer is a BaseMediator that has not been deleted. Compares addresses only, so
    // it is safe on a pointer to one that has.
    static bool isLive(const Mvc::Interfaces::IMediator* mediator);
    // The view component went: the mediators holding it forget it. With removeRegistered, those
    // registered are instead removed from their facade and deleted.
    static void viewComponentGone(const void* viewComponent, bool removeRegistered);

    void onRemove() override {}
    virtual RuntimeMediator* getRuntimeMediator() const;
};
