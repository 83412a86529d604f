/*
 * Turns the elements of server.xml into endpoint records with ready-made URLs. configServerInfo
 * fetches the bytes, configServerInfoFromData parses them, and readEndpoint fills a record and its
 * URL together. Parsing and the root check come before the first record is written, so a rejected
 * document changes nothing.
 */
#include "net/NetUrl.h"

#include <tinyxml2.h>

#include "platform/FileUtils.h"

NetUrl* NetUrl::sm_pUrl = nullptr;

NetUrl* NetUrl::getInstance()
{
    if (!sm_pUrl)
        sm_pUrl = new NetUrl();
    return sm_pUrl;
}

namespace {

std::string attributeText(const tinyxml2::XMLElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    // Attribute gives null for an absent name, and a std::string must not be built from null.
    return value ? value : "";
}

void readEndpoint(const tinyxml2::XMLElement* server, const char* name, NetUrl::serverInfo& record, std::string& url)
{
    const tinyxml2::XMLElement* element = server->FirstChildElement(name);
    // Leaves before touching the record, so a repeated load keeps the earlier values of an
    // endpoint the new document lacks.
    if (!element)
        return;
    record._name = attributeText(element, "name");
    record._ip = attributeText(element, "url");
    record._port = attributeText(element, "port");
    record._dir = attributeText(element, "dir");
    url = record.toUrl();
}

} // namespace

bool NetUrl::configServerInfo()
{
    kite::FileUtils* files = kite::FileUtils::getInstance();
    if (!files)
        return false;
    kite::Data data = files->getDataFromFile("server.xml");
    if (data.isNull())
        return false;
    return configServerInfoFromData(reinterpret_cast<const char*>(data.getBytes()), data.getSize());
}

bool NetUrl::configServerInfoFromData(const char* bytes, size_t size)
{
    if (!bytes || size == 0)
        return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* server = document.FirstChildElement("server");
    if (!server)
        return false;
    readEndpoint(server, "host", _host, _hostUrl);
    readEndpoint(server, "svrlist", _svrlist, _svrlistUrl);
    readEndpoint(server, "assets", _assets, _assetsUrl);
    readEndpoint(server, "vision", _vision, _visionUrl);
    readEndpoint(server, "plat", _plat, _platUrl);
    return true;
}

void NetUrl::setNetHost(const serverInfo& host)
{
    _host = host;
    _hostUrl = _host.toUrl();
}
