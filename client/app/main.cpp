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
#include "game/AppFacade.h"
#include "platform/GLView.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/FileUtilsLinux.h"
#include "platform/linux/PngWriter.h"
#include "platform/linux/sdl/GLViewImpl.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"
#include "scenes/LauncherScene.h"
#include "scenes/TranslateScene.h"

using namespace kite;

namespace {

// Raised once when the run ends, however it ends, while the scripts still run: a game reports how
// far it came here.
const char kRunEndEvent[] = "kite_run_end";

enum ExitStatus
{
    EXIT_DONE = 0,
    EXIT_FAILED = 1,
    EXIT_BAD_START = 2,
    EXIT_BEFORE_GAME = 3,
};

// Where the run stands when it stopped short of the game scene, or null when it did not.
const char* stoppedBeforeGame()
{
    GameSceneView* scene = AppFacade::getInstance(AppFacade::APP_FACADE_KEY)->getCurrentGameScene();
    if (dynamic_cast<LauncherScene*>(scene))
        return "on the launcher";
    if (dynamic_cast<TranslateScene*>(scene))
        return "on the loading screen";
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    ClientOptions options;
    std::string error;
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "kite-client: %s\n%s", error.c_str(), commandLineUsage());
        return EXIT_BAD_START;
    }
    if (options.help) {
        std::fputs(commandLineUsage(), stdout);
        return 0;
    }
    // A headless frame past the driver's pbuffer limit would be a frame buffer object the software
    // rasteriser takes gigabytes for and never finishes drawing: refused, naming the largest, before
    // the folder checks make the writable folder.
    int maxWidth = 0;
    int maxHeight = 0;
    if (options.headless && GLViewImpl::getHeadlessSizeLimit(maxWidth, maxHeight) &&
        (options.width > maxWidth || options.height > maxHeight)) {
        std::fprintf(stderr,
                     "kite-client: --size %dx%d is larger than the GL driver draws offscreen: the largest size it "
                     "accepts is %dx%d\n",
                     options.width, options.height, maxWidth, maxHeight);
        return EXIT_BAD_START;
    }
    error = checkFolders(options);
    if (!error.empty()) {
        std::fprintf(stderr, "kite-client: %s\n", error.c_str());
        return EXIT_BAD_START;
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
        return EXIT_FAILED;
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
            bool read = glView->readPixelsTopDown(pixels.data());
            // The frame's colours are already blended over the clear colour; its alpha is only what
            // the blending left, which a window ignores. The picture is saved as the window shows it.
            if (read) {
                for (size_t from = 0, to = 0; from < pixels.size(); from += 4, to += 3) {
                    pixels[to] = pixels[from];
                    pixels[to + 1] = pixels[from + 1];
                    pixels[to + 2] = pixels[from + 2];
                }
            }
            if (read && PngWriter::write(options.screenshot, pixels.data(), w, h, false, &writeError)) {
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

    // The run's end is told once, while the director, the scenes and the scripts live: by the
    // director as it ends (the game's own end, the window's close), or after the loop when its
    // frames ran out or a headless run stopped at a script error.
    const char* stoppedAt = nullptr;
    const auto endRun = [&] {
        // A transition in progress has switched events off; the end is heard all the same.
        EventDispatcher* events = Director::peekInstance()->getEventDispatcher();
        events->setEnabled(true);
        events->dispatchCustomEvent(kRunEndEvent);
        // A headless run is a check that the game starts: one that ended before the game scene
        // did not show that, whatever the scripts said.
        if (options.headless)
            stoppedAt = stoppedBeforeGame();
    };
    // A launch that failed has said why; a window left open on nothing would only hide it.
    if (app.hasLaunched()) {
        director->setEndCallback(endRun);
        DirectorCaller::getInstance()->runLoop(options.frames);
        // A director that ended inside the loop is gone, and told the end as it went; one that lives
        // tells it here, and not again when it ends.
        if (Director* live = Director::peekInstance()) {
            live->setEndCallback(nullptr);
            endRun();
        }
    }

    controller.reset();
    // Read before the script engine goes, counting what the director's last loop ran of the scripts.
    bool scriptFailed = false;
    shutdownEngine([&] { scriptFailed = !app.hasLaunched() || AppDelegate::scriptErrorCount() > 0; });

    if (scriptFailed)
        return EXIT_FAILED;
    if (!options.screenshot.empty() && (shotFailed || !shotTaken))
        return EXIT_FAILED;
    if (stoppedAt) {
        std::fprintf(stderr, "kite-client: the run ended %s, before the game scene\n", stoppedAt);
        return EXIT_BEFORE_GAME;
    }
    return EXIT_DONE;
}
