#include "runtime/RuntimeUtils.h"

#include <cstring>
#include <deque>
#include <limits>
#include <new>

#include "2d/Node.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/FrameBuffer.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"
#include "runtime/EventDispatcher.h"

namespace kite {
namespace utils {

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

namespace {

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string outputFile =
        fileUtils->isAbsolutePath(filename) ? filename : fileUtils->getWritablePath() + filename;

    bool succeeded = false;
    // Without a view there is no frame to read: the capture reports failure.
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view) {
        const Size frame = view->getFrameSize();
        const int width = static_cast<int>(frame.width);
        const int height = static_cast<int>(frame.height);
        if (width > 0 && height > 0) {
            const size_t rowBytes = static_cast<size_t>(width) * 4;
            std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
            std::vector<unsigned char> flipped(pixels.size());
            FrameBuffer::readBoundPixels(0, 0, width, height, pixels.data());
            // GL rows start at the bottom; the image's first row is the top of the screen.
            for (int row = 0; row < height; ++row)
                std::memcpy(&flipped[static_cast<size_t>(row) * rowBytes],
                            &pixels[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);

            Image* image = new (std::nothrow) Image();
            if (image) {
                if (image->initWithRawData(flipped.data(), static_cast<long>(flipped.size()), width, height, 8, false))
                    succeeded = image->saveToFile(outputFile, true);
                image->release();
            }
        }
    }
    if (afterCaptured)
        afterCaptured(succeeded, outputFile);
}

} // namespace

namespace {

struct Capture
{
    std::function<void(bool, const std::string&)> afterCaptured;
    std::string filename;
};

// The captures asked for and not made yet, in order. One command at the end of a frame's render makes
// those asked for before it ran; the others (asked for by a capture's callback, or anywhere while the
// frame was being drawn, when the renderer no longer takes commands for it) wait for the next frame.
struct Captures
{
    std::deque<Capture> pending;
    CustomCommand command;
    // The command is in the renderer's queue, or was put there in a frame still being drawn.
    bool queued = false;
    bool making = false;
    // While captures wait: after each drawn frame it queues the command for the next one.
    EventListenerCustom* retry = nullptr;
};

Captures& captures()
{
    static Captures state;
    return state;
}

void makeCaptures()
{
    Captures& state = captures();
    state.queued = false;
    state.making = true;
    for (size_t count = state.pending.size(); count > 0 && !state.pending.empty(); --count) {
        // Out of the queue first: the callback may ask for more.
        const Capture capture = std::move(state.pending.front());
        state.pending.pop_front();
        onCaptureScreen(capture.afterCaptured, capture.filename);
    }
    state.making = false;
}

void queueCaptures()
{
    Captures& state = captures();
    state.command.init(std::numeric_limits<float>::max());
    if (!state.command.func)
        state.command.func = makeCaptures;
    state.queued = true;
    // Into the frame's own queue: asked for between a render texture's begin and end, the open group
    // is the texture's, which runs where the texture is drawn, not at the end of the frame.
    Director::getInstance()->getRenderer()->addCommand(&state.command, 0);
}

void retryAfterEachFrame()
{
    Captures& state = captures();
    if (state.retry && state.retry->isRegistered())
        return;
    if (state.retry)
        state.retry->release();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    state.retry = dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW, [](EventCustom*) {
        Captures& waiting = captures();
        if (!waiting.pending.empty()) {
            // The frame is over: whatever was queued for it is gone.
            waiting.queued = false;
            queueCaptures();
            return;
        }
        EventListenerCustom* listener = waiting.retry;
        waiting.retry = nullptr;
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        listener->release();
    });
    state.retry->retain();
}

} // namespace

void captureScreen(const std::function<void(bool succeeded, const std::string& outputFile)>& afterCaptured,
                   const std::string& filename)
{
    Captures& state = captures();
    state.pending.push_back({afterCaptured, filename});
    if (!state.making && !state.queued)
        queueCaptures();
    retryAfterEachFrame();
}

} // namespace utils
} // namespace kite
