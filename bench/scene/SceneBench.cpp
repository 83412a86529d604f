// Runs a bundle as kite-client does and measures its frames: frames per second, the spread of the frame
// times, and per frame the draw calls, vertices, texture bytes uploaded and GL state changes handed to GL.
//
//   kite_scene_bench [--unpaced] [--warmup N] [--label TEXT] kite-client options...
//
// --unpaced lets the frame loop run as fast as it can instead of on the 60 Hz display link, so that a
// frame cheaper than 16.7 ms shows; it is the harness's setting, not the client's. The first N frames
// (default 20) are not measured; --frames counts the measured ones. Prints one line starting "scene".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/LocalLoginChannel.h"
#include "base/EventCustom.h"
#include "base/UserDefault.h"
#include "platform/linux/DirectorCaller.h"
#include "platform/linux/FileUtilsLinux.h"
#include "runtime/Director.h"
#include "runtime/Engine.h"
#include "runtime/EventDispatcher.h"
#include "support/GlCallRecorder.h"

using namespace kite;

namespace {

using Clock = std::chrono::steady_clock;

// The GL calls that change state the driver keeps between draws.
const char* const kStateCalls[] = {
    "glActiveTexture",
    "glBindBuffer",
    "glBindTexture",
    "glBlendFunc",
    "glClearColor",
    "glColorMask",
    "glCullFace",
    "glDepthFunc",
    "glDepthMask",
    "glDisable",
    "glDisableVertexAttribArray",
    "glEnable",
    "glEnableVertexAttribArray",
    "glStencilFunc",
    "glStencilMask",
    "glStencilOp",
    "glUniform1f",
    "glUniform1fv",
    "glUniform1i",
    "glUniform2f",
    "glUniform2iv",
    "glUniform3f",
    "glUniform3fv",
    "glUniform3iv",
    "glUniform4f",
    "glUniform4fv",
    "glUniform4iv",
    "glUniformMatrix2fv",
    "glUniformMatrix3fv",
    "glUniformMatrix4fv",
    "glUseProgram",
    "glVertexAttribPointer",
    "glViewport",
    "glBindVertexArrayOES",
    "glTexParameteri",
    "glPixelStorei",
};

struct Measure
{
    long warmup = 20;
    long frames = 0;
    std::vector<double> seconds;
    Clock::time_point last;
    std::unique_ptr<test::GlCallRecorder> recorder;
    long long drawCalls = 0;
    long long vertices = 0;

    // Called at the start of each frame (after the update): the time since the previous one is that
    // frame's, and the GL calls recorded since belong to it.
    void frameStarts(long frame)
    {
        // Headless, nothing waits for the rasteriser: the last frame measured waits for all the work handed
        // to it, so that the frames per second count the drawing and not only the handing over.
        if (frame == warmup + frames)
            glFinish();
        const Clock::time_point now = Clock::now();
        if (frame == warmup) {
            recorder = std::make_unique<test::GlCallRecorder>(true);
        } else if (frame > warmup) {
            seconds.push_back(std::chrono::duration<double>(now - last).count());
            for (const test::GlCall& call : recorder->calls()) {
                if (std::string(call.name) == "glDrawElements") {
                    ++drawCalls;
                    vertices += call.args[1];
                } else if (std::string(call.name) == "glDrawArrays") {
                    ++drawCalls;
                    vertices += call.args[2];
                }
            }
            stateChanges += countStateChanges();
            bytesUploaded += recorder->bytesUploaded();
            recorder->clear();
        }
        last = now;
    }

    size_t countStateChanges() const
    {
        size_t n = 0;
        for (const char* name : kStateCalls)
            n += recorder->count(name);
        return n;
    }

    size_t stateChanges = 0;
    size_t bytesUploaded = 0;

    void print(const std::string& label) const
    {
        if (seconds.empty()) {
            std::printf("scene %s: no frames measured\n", label.c_str());
            return;
        }
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        double total = 0;
        for (double s : sorted)
            total += s;
        const auto at = [&sorted](double q) {
            return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())))] *
                   1e3;
        };
        const double n = static_cast<double>(sorted.size());
        std::printf("scene %s: %zu frames, %.1f fps, frame p05 %.1f p50 %.1f p95 %.1f max %.1f ms, p95/p50 %.2f; "
                    "per frame %.0f draws, %.0f vertices, %.0f texture bytes, %.0f state changes\n",
                    label.c_str(), sorted.size(), n / total, at(0.05), at(0.5), at(0.95), sorted.back() * 1e3,
                    at(0.95) / at(0.5), static_cast<double>(drawCalls) / n, static_cast<double>(vertices) / n,
                    static_cast<double>(bytesUploaded) / n, static_cast<double>(stateChanges) / n);
        std::fflush(stdout);
    }
};

bool takeNumber(const std::string& text, long& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0)
        return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bool unpaced = false;
    std::string label = "run";
    Measure measure;
    std::vector<std::string> clientArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--unpaced") {
            unpaced = true;
        } else if ((arg == "--warmup" || arg == "--label") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--label") {
                label = value;
            } else if (!takeNumber(value, measure.warmup)) {
                std::fprintf(stderr, "kite_scene_bench: --warmup takes a number\n");
                return 2;
            }
        } else {
            clientArgs.push_back(arg);
        }
    }
    ClientOptions options;
    std::string error;
    if (!parseCommandLine(clientArgs, options, error) || options.frames <= 0 || !options.screenshot.empty()) {
        std::fprintf(stderr,
                     "kite_scene_bench: %s\nuse: kite_scene_bench [--unpaced] [--warmup N] [--label TEXT] "
                     "--frames N kite-client options (no --screenshot)\n",
                     error.empty() ? "--frames N is needed" : error.c_str());
        return 2;
    }
    error = checkFolders(options);
    if (!error.empty()) {
        std::fprintf(stderr, "kite_scene_bench: %s\n", error.c_str());
        return 2;
    }
    FileUtilsLinux::setBundlePath(options.bundle);
    FileUtilsLinux::setDefaultWritablePath(options.writable);
    UserDefault::setStoragePath(options.writable);
    UserDefault::setAppName(bundleName(options.bundle));

    AppDelegate app;
    auto controller = std::make_unique<AppController>(std::make_unique<LocalLoginChannel>(options.writable));
    AppController::LaunchOptions launch;
    launch.width = options.width;
    launch.height = options.height;
    launch.headless = options.headless;
    if (!controller->didFinishLaunching(launch)) {
        std::fprintf(stderr, "kite_scene_bench: %s\n", controller->getLaunchError().c_str());
        return 1;
    }
    Director* director = Director::getInstance();
    long frame = 0;
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_UPDATE, [&](EventCustom*) {
        if (AppDelegate::scriptErrorCount() > 0)
            DirectorCaller::getInstance()->quit();
        measure.frameStarts(frame++);
    });
    if (unpaced)
        DirectorCaller::getInstance()->setClock({}, [](int64_t) {});

    measure.frames = options.frames;
    if (app.hasLaunched())
        DirectorCaller::getInstance()->runLoop(options.frames + measure.warmup + 1);
    measure.recorder.reset();

    controller.reset();
    bool scriptFailed = false;
    shutdownEngine([&] { scriptFailed = !app.hasLaunched() || AppDelegate::scriptErrorCount() > 0; });
    if (scriptFailed) {
        std::fprintf(stderr, "kite_scene_bench: the bundle's scripts failed\n");
        return 1;
    }
    measure.print(label);
    return 0;
}
