/*
 * Dispatches incoming messages by tag through a map of owned receivers. The constructor fills the
 * map with receivers bound to this object's own methods, which forward to the current scene;
 * scripts add theirs later through registerProtocolCallback. As a tag holds one receiver, a script
 * can take over a built-in tag only after unregistering it.
 */
#include "game/NetRecvCommand.h"

#include "game/AppFacade.h"
#include "game/CAppConsts.h"
#include "game/GameSceneView.h"
#include "game/NetRecvCallbackDelegate.h"
#include "mvc/interfaces/INotification.h"
#include "net/ProtocolUtils.h"

namespace {

// Each tag is registered by the constructor and removed by the destructor from this one list, so a
// new entry needs no other change here.
const char* const kBroadcastTags[] = {"/bc_match",    "/bc_cup",      "/bc_train",     "/bc_quality",   "/bc_tac_up",
                                      "/bc_skill_up", "/bc_equip_up", "/bc_rand_card", "/bc_vip_change"};

GameSceneView* currentScene()
{
    return AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->getCurrentGameScene();
}

} // namespace

NetRecvCommand::NetRecvCommand()
{
    using namespace std::placeholders;
    // The callback holds a plain this pointer, so these receivers must not outlive the command;
    // the map owns them and the destructor deletes them. Storing without a lookup is fine as the
    // map starts empty and the tags differ.
    auto add = [this](const char* tag,
                      void (NetRecvCommand::*member)(const char*, const char*, unsigned int, unsigned char)) {
        auto* receiver = new NetRecvCallbackDelegate();
        receiver->callback = std::bind(member, this, _1, _2, _3, _4);
        _receivers[tag] = receiver;
    };
    add(NET_ERROR, &NetRecvCommand::onError);
    add(NET_EVENT_TAG, &NetRecvCommand::onNetEvent);
    for (const char* tag : kBroadcastTags)
        add(tag, &NetRecvCommand::onBroadcast);
}

NetRecvCommand::~NetRecvCommand()
{
    unregisterProtocolCallback(NET_ERROR);
    unregisterProtocolCallback(NET_EVENT_TAG);
    for (const char* tag : kBroadcastTags)
        unregisterProtocolCallback(tag);
    // Script receivers still registered go with the command.
    for (auto& entry : _receivers)
        delete entry.second;
    _receivers.clear();
}

bool NetRecvCommand::registerProtocolCallback(const std::string& tag, NetRecvCallbackDelegate* receiver)
{
    // With "/bc_cup" still held by its built-in receiver, a second registration for it returns
    // false and leaves the map as it was.
    if (!receiver || _receivers.count(tag))
        return false;
    _receivers[tag] = receiver;
    return true;
}

bool NetRecvCommand::unregisterProtocolCallback(const std::string& tag)
{
    auto found = _receivers.find(tag);
    if (found != _receivers.end()) {
        NetRecvCallbackDelegate* receiver = found->second;
        // The entry goes before the receiver is deleted, so the map holds no dangling pointer
        // while the destructor calls into the Lua engine.
        _receivers.erase(found);
        delete receiver;
    }
    return true;
}

bool NetRecvCommand::isExistProtocol(const std::string& tag) const
{
    return _receivers.count(tag) != 0;
}

void NetRecvCommand::execute(const Mvc::Interfaces::INotification& notification)
{
    // Sent before the body is examined, so the waiting indicator is lowered even for a null body
    // or a tag nobody receives.
    sendNotification(CAppConsts::HIDE_WAITING, nullptr, "");
    const auto* body = static_cast<const ProtocolUtils*>(notification.getBody());
    if (!body)
        return;
    // A null tag is looked up as the empty string, since std::string cannot be built from null.
    auto found = _receivers.find(body->proTag ? body->proTag : "");
    if (found == _receivers.end())
        return;
    found->second->excute(body);
}

void NetRecvCommand::onError(const char* tag, const char* data, unsigned int length, unsigned char code)
{
    // The scene is fetched at delivery, so the message reaches the one current now, not the one at
    // registration; with no scene it is dropped.
    if (GameSceneView* scene = currentScene())
        scene->onNetError(tag, data, length, code);
}

void NetRecvCommand::onNetEvent(const char* tag, const char* data, unsigned int length, unsigned char code)
{
    if (GameSceneView* scene = currentScene())
        scene->onNetEvent(tag, data, length, code);
}

void NetRecvCommand::onBroadcast(const char* tag, const char* data, unsigned int length, unsigned char code)
{
    if (GameSceneView* scene = currentScene())
        scene->onNetBroadCast(tag, data, length, code);
}
