#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/LocalLoginChannel.h"
#include "base/EventCustom.h"
#include "base/UserDefault.h"
#include "platform/GLView.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/PngWriter.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"

using namespace kite;

int main(int argc, char** argv)
{
    ClientOptions options;
    std::string error;
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "kite-client: %s\n%s", error.c_str(), commandLineUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(commandLineUsage(), stdout);
        return 0;
    }
    error = checkFolders(options);
    if (!error.empty()) {
        std::fprintf(stderr, "kite-client: %s\n", error.c_str());
        return 2;
    }
    FileUtilsLinux::setBundlePath(options.bundle);
    FileUtilsLinux::setDefaultWritablePath(options.writable);

    // Settings live in the writable folder, named after the bundle.
    UserDefault::setStoragePath(options.writable);
    UserDefault::setAppName(bundleName(options.bundle));

    AppDelegate app;
    auto controller = std::make_unique<AppController>(std::make_unique<LocalLoginChannel>(options.writable));
    AppController::LaunchOptions launch;
    launch.width = options.width;
    launch.height = options.height;
    launch.headless = options.headless;
    if (!controller->didFinishLaunching(launch)) {
        std::fprintf(stderr, "kite-client: %s\n", controller->getLaunchError().c_str());
        return 1;
    }
    Director* director = Director::getInstance();

    // The screenshot is read before the frame is presented, while the back buffer holds it.
    bool shotTaken = false;
    bool shotFailed = false;
    if (!options.screenshot.empty()) {
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_DRAW, [&](EventCustom*) {
            Director* d = Director::getInstance();
            if (static_cast<long>(d->getTotalFrames()) + 1 < options.frames)
                return;
            GLView* glView = d->getOpenGLView();
            int w = static_cast<int>(glView->getFrameSize().width);
            int h = static_cast<int>(glView->getFrameSize().height);
            std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
            std::string writeError;
            if (glView->readPixelsTopDown(pixels.data()) &&
                PngWriter::write(options.screenshot, pixels.data(), w, h, true, &writeError)) {
                shotTaken = true;
                shotFailed = false;
            } else {
                shotFailed = true;
                std::fprintf(stderr, "kite-client: cannot save the screenshot to '%s': %s\n",
                             options.screenshot.c_str(), writeError.c_str());
            }
        });
    }

    // A headless run has nobody watching: it stops at the first script error and fails.
    if (options.headless) {
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_UPDATE, [](EventCustom*) {
            if (AppDelegate::scriptErrorCount() > 0)
                DirectorCaller::getInstance()->quit();
        });
    }

    // A launch that failed has said why; a window left open on nothing would only hide it.
    if (app.hasLaunched())
        DirectorCaller::getInstance()->runLoop(options.frames);

    controller.reset();
    // Read before the script engine goes, counting what the director's last loop ran of the scripts.
    bool scriptFailed = false;
    shutdownEngine([&] { scriptFailed = !app.hasLaunched() || AppDelegate::scriptErrorCount() > 0; });

    if (scriptFailed)
        return 1;
    if (!options.screenshot.empty() && (shotFailed || !shotTaken))
        return 1;
    return 0;
}
