#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/UserDefault.h"
#include "2d/Node.h"
#include "platform/FileUtils.h"
#include "runtime/Director.h"
#include "support/BackendProcess.h"
#include "support/TempFolder.h"
#include "update/GameFileUtils.h"

namespace kite::test {

// A shipped bundle folder with "version.txt", a writable folder with the updater's storage
// folder, a key-value store of their own, and a content folder for the demo backend.
class UpdaterFixture
{
public:
    UpdaterFixture()
    {
        Director::getInstance();
        UserDefault::destroyInstance();
        UserDefault::setStoragePath(folder.path() + "store");
        UserDefault::setXMLFilePath(folder.path() + "old.xml");
        std::filesystem::create_directories(bundle());
        savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({bundle()});
    }
    ~UpdaterFixture()
    {
        FileUtils::getInstance()->setSearchPaths(savedPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        UserDefault::destroyInstance();
    }

    std::string bundle() const { return folder.path() + "bundle/"; }
    std::string storage() const { return folder.path() + "writable/update/"; }
    void shipVersion(const std::string& text)
    {
        folder.write("bundle/version.txt", text);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // backend.json and patches/<version>/<files> in the backend's content folder.
    void content(const std::string& backendJson) { content_.write("backend.json", backendJson); }
    void patchFile(const std::string& version, const std::string& path, const std::string& text)
    {
        content_.write("patches/" + version + "/" + path, text);
    }
    void patchArchive(const std::string& version, const std::string& bytes)
    {
        content_.write("patches/" + version + ".zip", bytes);
    }
    std::string contentDir() const { return content_.path(); }

    // What the delegate saw, one line per call: "error 1 2", "progress 50 patch|1.0.1.", "success".
    struct Recorder
    {
        std::vector<std::string> events;
        std::vector<std::string> of(const std::string& kind) const
        {
            std::vector<std::string> found;
            for (const auto& event : events)
                if (event.rfind(kind, 0) == 0)
                    found.push_back(event);
            return found;
        }
    };

    // An updater on the backend, held by the test until the end.
    GameFileUtils* makeUpdater(const BackendProcess& backend, const std::shared_ptr<Recorder>& recorder)
    {
        return makeUpdater(backend.httpUrl(), recorder);
    }
    // An updater on the backend at `base` (scheme, host and port).
    GameFileUtils* makeUpdater(const std::string& base, const std::shared_ptr<Recorder>& recorder)
    {
        auto* updater = GameFileUtils::create(
            base + "/patches/", base + "/update/update.xml", storage(),
            [recorder](int code, const std::string& text) {
                recorder->events.push_back("error " + std::to_string(code) + " " + text);
            },
            [recorder](int percent, const std::string& text) {
                recorder->events.push_back("progress " + std::to_string(percent) + " " + text);
            },
            [recorder] { recorder->events.push_back("success"); });
        updater->setServerListPath(base + "/update/serverlist.xml");
        updater->retain();
        held.emplace_back(updater, [](GameFileUtils* u) { u->release(); });
        return updater;
    }

    // A running node holding the updater, as a launcher does; leave() takes it off the stage, which
    // tells the updater its owner is gone.
    static Node* adopt(GameFileUtils* updater)
    {
        auto* owner = Node::create();
        owner->retain();
        owner->addChild(updater);
        owner->onEnter();
        return owner;
    }
    static void leave(Node* owner)
    {
        owner->onExit();
        owner->removeAllChildren();
        owner->release();
    }

    // Runs the main thread's posted functions until `done` holds or `seconds` pass.
    static bool pump(const std::function<bool()>& done, double seconds = 20)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            Director::getInstance()->getScheduler()->update(0.016f);
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Runs what is already posted.
    static void settle()
    {
        pump([] { return false; }, 0.2);
    }

    // The demo backend over this fixture's content folder.
    std::unique_ptr<BackendProcess> startBackend(BackendOptions options) const
    {
        options.contentDir = contentDir();
        auto backend = std::make_unique<BackendProcess>(options);
        EXPECT_TRUE(backend->running()) << backend->error();
        return backend;
    }
    // Starts an update and waits until its worker ended.
    static void run(GameFileUtils* updater)
    {
        updater->update();
        EXPECT_TRUE(pump([&] { return !updater->isBusy(); }, 60));
        settle();
    }

    std::string stored(GameFileUtils* updater, const char* name)
    {
        return UserDefault::getInstance()->getStringForKey(updater->versionKey(name).c_str(), "");
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempFolder folder;
    TempFolder content_;
    std::vector<std::string> savedPaths;
    std::vector<std::unique_ptr<GameFileUtils, void (*)(GameFileUtils*)>> held;
};

} // namespace kite::test
