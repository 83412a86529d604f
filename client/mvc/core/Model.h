#pragma once

#include <map>
#include <string>

#include "mvc/FastMutex.h"
#include "mvc/interfaces/IModel.h"

namespace Mvc::Core {

// The model of one multiton key: proxies by name. See IModel for ownership.
class Model : public virtual Interfaces::IModel
{
public:
    // The key's model, made when the key has none.
    static Interfaces::IModel* getInstance(const std::string& key);
    // Unlinks the key's model from the model map; deletes nothing.
    static void removeModel(const std::string& key);

    // Throws when key already has a model.
    explicit Model(const std::string& key);
    // Deletes no proxy.
    ~Model() override;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // A proxy whose name is taken is not stored and gets no onRegister.
    void registerProxy(Interfaces::IProxy* proxy) override;
    const Interfaces::IProxy& retrieveProxy(const std::string& proxyName) const override;
    Interfaces::IProxy& retrieveProxy(const std::string& proxyName) override;
    Interfaces::IProxy* removeProxy(const std::string& proxyName) override;
    bool hasProxy(const std::string& proxyName) const override;
    Interfaces::IAggregate<std::string>* listProxyNames() const override;

protected:
    void initializeModel() override {}

    std::string _multitonKey;
    std::map<std::string, Interfaces::IProxy*> _proxyMap;
    mutable FastMutex _mutex;
};

} // namespace Mvc::Core
