#pragma once

#include <string>

#include "base/Ref.h"

// Addresses of the backend services, read once at start-up from server.xml (found through the
// search paths, so a patched copy under update/ wins). Every record is empty until then.
class NetUrl : public kite::Ref
{
public:
    // One endpoint: the element's name, url, port and dir attributes, kept as text.
    struct serverInfo
    {
        std::string _name;
        std::string _ip;
        std::string _port;
        std::string _dir;

        // ip + ":" + port + dir, nothing added.
        std::string toUrl() const { return _ip + ":" + _port + _dir; }
    };

    static NetUrl* getInstance();

    // Reads server.xml into the records. False when the file cannot be read, is not XML or has no
    // <server> element; the records are then left as they were. A missing endpoint leaves its record
    // empty, a missing attribute reads as "".
    bool configServerInfo();
    // Reads an XML document given as bytes, as configServerInfo does with the file's.
    bool configServerInfoFromData(const char* bytes, size_t size);

    // Replaces the game host record and recomputes its URL.
    void setNetHost(const serverInfo& host);
    const std::string& getHost() const { return _hostUrl; }

    const serverInfo& getHostInfo() const { return _host; }
    const serverInfo& getSvrlistInfo() const { return _svrlist; }
    const serverInfo& getAssetsInfo() const { return _assets; }
    const serverInfo& getVisionInfo() const { return _vision; }
    const serverInfo& getPlatInfo() const { return _plat; }
    const std::string& getSvrlistUrl() const { return _svrlistUrl; }
    const std::string& getAssetsUrl() const { return _assetsUrl; }
    const std::string& getVisionUrl() const { return _visionUrl; }
    const std::string& getPlatUrl() const { return _platUrl; }

    NetUrl() = default;
    ~NetUrl() override = default;

    static NetUrl* sm_pUrl;

private:
    serverInfo _host, _svrlist, _assets, _vision, _plat;
    std::string _hostUrl, _svrlistUrl, _assetsUrl, _visionUrl, _platUrl;
};
