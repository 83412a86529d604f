/*
 * Stores the proxies of one multiton key by name and tells them when they are registered and
 * removed. The map is changed under _mutex, while the proxies' onRegister and onRemove run after
 * the lock is released, so both may use the model again. The model enters itself in the instance
 * map when constructed and leaves it when destroyed.
 */
#include "mvc/core/Model.h"

#include <stdexcept>

#include "mvc/InstanceMaps.h"
#include "mvc/ThrowException.h"
#include "mvc/UniqueLock.h"
#include "mvc/interfaces/IProxy.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace Mvc::Core {

using namespace Interfaces;

namespace {
using Lock = UniqueLock<FastMutex>;
} // namespace

IModel* Model::getInstance(const std::string& key)
{
    IModel* model = mvc_model_instance_map.find(key);
    if (!model)
        model = new Model(key);
    return model;
}

void Model::removeModel(const std::string& key)
{
    mvc_model_instance_map.remove(key);
}

Model::Model(const std::string& key) : _multitonKey(key)
{
    if (mvc_model_instance_map.find(key))
        throw std::runtime_error("Model instance for this Multiton key already constructed!");
    mvc_model_instance_map.insert(key, this);
    initializeModel();
}

Model::~Model()
{
    mvc_model_instance_map.removeIfSame(_multitonKey, this);
    _proxyMap.clear();
}

void Model::registerProxy(IProxy* proxy)
{
    if (!proxy)
        return;
    // This comes before the name check, so a proxy turned away because its name is taken has been
    // given the key as well.
    proxy->initializeNotifier(_multitonKey);
    {
        Lock lock(_mutex);
        // emplace tests the name and stores the proxy in one step; a false second means the name
        // was taken.
        if (!_proxyMap.emplace(proxy->getProxyName(), proxy).second)
            return;
    }
    proxy->onRegister();
}

const IProxy& Model::retrieveProxy(const std::string& proxyName) const
{
    Lock lock(_mutex);
    auto it = _proxyMap.find(proxyName);
    if (it == _proxyMap.end())
        throwException<std::runtime_error>("Cannot find any proxy with name: [%s].", proxyName.c_str());
    return *it->second;
}

IProxy& Model::retrieveProxy(const std::string& proxyName)
{
    // Going through a const reference picks the const overload instead of recursing.
    const Model& self = *this;
    return const_cast<IProxy&>(self.retrieveProxy(proxyName));
}

IProxy* Model::removeProxy(const std::string& proxyName)
{
    IProxy* proxy = nullptr;
    {
        Lock lock(_mutex);
        auto it = _proxyMap.find(proxyName);
        if (it == _proxyMap.end())
            return nullptr;
        proxy = it->second;
        _proxyMap.erase(it);
    }
    // The entry is already gone here, so hasProxy gives false inside onRemove unless the name has
    // been registered again.
    if (proxy)
        proxy->onRemove();
    return proxy;
}

bool Model::hasProxy(const std::string& proxyName) const
{
    Lock lock(_mutex);
    return _proxyMap.count(proxyName) != 0;
}

IAggregate<std::string>* Model::listProxyNames() const
{
    return new Patterns::StdContainerAggregate<std::map<std::string, IProxy*>>(_proxyMap);
}

} // namespace Mvc::Core
